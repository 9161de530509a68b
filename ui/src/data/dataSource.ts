// The one set of operations through which the workspace reads and writes.
import type {
  CategoryPatch,
  Contact,
  ContactPatch,
  Dataset,
  NewCategory,
  NewContact,
  ReminderSetting,
} from "./records";
import type { RefusedChange, RefusedRef, RetryOutcome } from "./refusals";
import type { ListName, RowOf, SyncedDef } from "./tables";

/** Every live row of a user, reminders that are off included: what a backup holds. */
export type AllRows = { [T in SyncedDef as T["list"]]: RowOf<T>[] };

export type SyncMode = "cloud" | "local";

/** End-to-end encryption on this device, as the sync settings panel shows it. */
export interface E2EEStatus {
  enabled: boolean;
  unlocked: boolean;
  /** Present when the account's encryption setting was found changed without the passphrase. */
  changedWithoutPassphrase?: true;
}

export interface DataSource {
  load(userId: string): Promise<Dataset>;
  createContact(userId: string, contact: NewContact): Promise<void>;
  updateContact(userId: string, id: string, patch: ContactPatch): Promise<void>;
  bulkAssignCategory(userId: string, ids: string[], categoryId: string | null): Promise<void>;
  createCategory(userId: string, category: NewCategory): Promise<void>;
  updateCategory(userId: string, id: string, patch: CategoryPatch): Promise<void>;
  deleteCategory(userId: string, id: string): Promise<void>;
  setReminder(userId: string, contactId: string, reminder: ReminderSetting): Promise<void>;
  /** Calls `onChange` when data may have changed elsewhere; returns the teardown. */
  subscribe(userId: string, onChange: () => void): () => void;

  // Offered only by the local data source; callers test for each before use.
  readonly supportsLocalSync?: true;
  getSyncMode?(): SyncMode;
  setSyncMode?(userId: string, mode: SyncMode): Promise<void>;
  syncNow?(userId: string): Promise<boolean>;
  pendingCount?(userId: string): Promise<number>;
  getE2EE?(): E2EEStatus;
  /** The user has seen the notice that the encryption setting was changed without the passphrase. */
  dismissE2EEChange?(userId: string): Promise<void>;
  /**
   * True when nothing of the user's contacts may leave this device in the clear: local-only mode,
   * or end-to-end encryption on (locked or not).
   */
  keepsDataOnDevice?(userId: string): Promise<boolean>;
  enableE2EE?(userId: string, passphrase: string): Promise<void>;
  unlockE2EE?(userId: string, passphrase: string): Promise<void>;
  disableE2EE?(userId: string): Promise<void>;
  lastSyncError?(): string | null;
  /** Changes the cloud refused, each with its reason; they wait until sent again or dropped. */
  refusedChanges?(userId: string): Promise<RefusedChange[]>;
  /** Sends a refused change again, in a pass that is awaited; its failure is raised. */
  retryRefused?(userId: string, change: RefusedRef): Promise<RetryOutcome>;
  /** Drops a refused change: the cloud's version where it has one, else the row stays, unsent. */
  dropRefused?(userId: string, change: RefusedRef): Promise<void>;
  claimAccount?(fromId: string, toId: string): Promise<void>;
  /** Full new contacts, all written or none. */
  createContacts?(userId: string, contacts: Contact[]): Promise<void>;
  /** Fills the named fields of many contacts, all or none. */
  mergeContacts?(userId: string, merges: { id: string; patch: ContactPatch }[]): Promise<void>;
  allRows?(userId: string): Promise<AllRows>;
  /** Adds missing rows and updates older ones; answers how many rows of each kind it wrote. */
  restoreRows?(userId: string, rows: AllRows): Promise<Record<ListName, number>>;

  /**
   * Offered only by the cloud data source: true when the last load found the account sealed by
   * end-to-end encryption, which it can neither read nor write; that load then came back empty.
   */
  isSealed?(): boolean;
}
