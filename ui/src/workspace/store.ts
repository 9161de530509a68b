// The workspace's state and every rule that changes it, outside React: the Dataset in memory,
// loading and refreshing, optimistic edits with their rollback, toasts, the open layers, and the
// sync and encryption actions. Components read it with useSyncExternalStore and call its methods;
// none of them touches a data source. Each concern has its own file under store/, each building
// on the one before.
import { SyncStore } from "./store/syncStore";

export class WorkspaceStore extends SyncStore {}

export {
  TOAST_MS,
  VIEWS,
  type Session,
  type SignOutScope,
  type Toast,
  type View,
  type WorkspaceDeps,
  type WorkspaceState,
} from "./store/core";
export { FOCUS_REFRESH_AFTER_MS, NOTIFY_DELAY_MS } from "./store/session";
export type { NewContactForm } from "./store/contactEdits";
export { PROGRESS_POLL_MS } from "./store/syncStore";
export type { TransferDialog } from "./layers/layers";

/** The account badge's initial: the e-mail's first character upper-cased, or "U". */
export function initialOf(email: string | null | undefined): string {
  return email ? email.charAt(0).toUpperCase() : "U";
}
