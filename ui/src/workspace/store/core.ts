// The workspace store's state and its plumbing: reading, subscribing, setting, toasts and the
// texts they carry. Every other part of the store builds on this one.
import type { AssistantResult, AssistantTask } from "../assistant/askAssistant";
import type { DataSource, E2EEStatus, SyncMode } from "../../data/dataSource";
import type { Category, Contact, Dataset } from "../../data/records";
import type { RefusedChange } from "../../data/refusals";
import { errorText } from "../../data/textError";
import { getLang, translate, type MessageKey, type MessageValues } from "../../i18n";
import type { Layer } from "../layers/layers";

export type View = "graph" | "contacts" | "insights";
export const VIEWS: readonly View[] = ["graph", "contacts", "insights"];

export interface Toast {
  msg: string;
  type: "ok" | "err";
}

export interface Session {
  id: string;
  email?: string | null;
}

export interface WorkspaceState {
  view: View;
  contacts: Contact[];
  categories: Category[];
  reminders: Dataset["reminders"];
  loading: boolean;
  /** The initial load failed: its message, with a way to try again. */
  loadError: string | null;
  selected: Contact | null;
  toast: Toast | null;
  /** The dialogs, menus and overlays open now, in the order they opened. */
  layers: readonly Layer[];
  refreshing: boolean;
  dataSource: DataSource | null;
  syncMode: SyncMode;
  pending: number;
  /** Changes the cloud refused, waiting here until sent again or dropped. */
  refused: RefusedChange[];
  /** A refused change is being sent again or dropped. */
  refusedBusy: boolean;
  e2ee: E2EEStatus;
  e2eeBusy: boolean;
  /** The account is sealed by end-to-end encryption and this data source holds no key: no edits. */
  sealed: boolean;
  /** While a sync now runs: how much of what was pending when it started has gone, 0 to 1. */
  syncProgress: number | null;
  /** The local database's full path, once the host has named it. */
  dataFile: string | null;
  lastRefresh: number;
  session: Session | null;
}

/** Which sessions a sign-out ends: this device's only, or those of every device of the account. */
export type SignOutScope = "local" | "global";

export interface WorkspaceDeps {
  createDataSource: () => Promise<DataSource>;
  isDesktopHost: () => boolean;
  fallbackReason: () => string | null;
  /** The device's own user id, for use without an account. */
  deviceId: string;
  signOut: (scope: SignOutScope) => void;
  /** Where the local database lies, as the host names it; null where it cannot. */
  dataFilePath?: () => Promise<string | null>;
  /** The assistant; without it every request reads as signed out. */
  ask?: (task: AssistantTask, extra: Record<string, unknown>) => Promise<AssistantResult>;
  now?: () => number;
  warn?: (...args: unknown[]) => void;
}

export const TOAST_MS = 2600;

export class StoreCore {
  protected state: WorkspaceState;
  private readonly listeners = new Set<() => void>();
  private toastTimer: ReturnType<typeof setTimeout> | null = null;
  protected readonly now: () => number;
  protected readonly warn: (...args: unknown[]) => void;

  constructor(
    protected readonly deps: WorkspaceDeps,
    session: Session | null,
  ) {
    this.now = deps.now ?? (() => Date.now());
    this.warn = deps.warn ?? ((...args) => console.warn(...args));
    this.state = {
      view: "graph",
      contacts: [],
      categories: [],
      reminders: {},
      loading: true,
      loadError: null,
      selected: null,
      toast: null,
      layers: [],
      refreshing: false,
      dataSource: null,
      syncMode: "cloud",
      pending: 0,
      refused: [],
      refusedBusy: false,
      e2ee: { enabled: false, unlocked: false },
      e2eeBusy: false,
      sealed: false,
      syncProgress: null,
      dataFile: null,
      lastRefresh: this.now(),
      session,
    };
  }

  getState = (): WorkspaceState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  protected set(patch: Partial<WorkspaceState>): void {
    this.state = { ...this.state, ...patch };
    for (const l of this.listeners) l();
  }

  /** The user id: the account's when signed in, else the device's. */
  get uid(): string {
    return this.state.session?.id ?? this.deps.deviceId;
  }

  showToast(msg: string, type: Toast["type"] = "ok"): void {
    if (this.toastTimer) clearTimeout(this.toastTimer);
    this.set({ toast: { msg, type } });
    this.toastTimer = setTimeout(() => {
      this.toastTimer = null;
      this.set({ toast: null });
    }, TOAST_MS);
  }

  /** The workspace goes away. */
  dispose(): void {
    if (this.toastTimer) clearTimeout(this.toastTimer);
    this.toastTimer = null;
  }

  /** A text in the language the user reads now (toasts are made at the moment they show). */
  protected text(key: MessageKey, values?: MessageValues): string {
    return translate(getLang(), key, values);
  }

  protected errorText(e: unknown): string {
    return errorText(e, (key, values) => this.text(key, values));
  }
}
