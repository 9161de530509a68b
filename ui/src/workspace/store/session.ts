// The store's life with a user and a data source: start-up, the session changing, the initial
// load and later refreshes, change notifications, and what the data source reports about sync.
import type { DataSource, E2EEStatus } from "../../data/dataSource";
import type { Dataset } from "../../data/records";
import { EditTracker } from "../editTracker";
import { EDITOR_LAYERS, USER_LAYERS, withoutLayers, type Layer } from "../layers/layers";
import type { Session, SignOutScope, WorkspaceState } from "./core";
import { LayerStore } from "./layerStore";

export const NOTIFY_DELAY_MS = 800;
export const FOCUS_REFRESH_AFTER_MS = 15000;

export class SessionStore extends LayerStore {
  private notifyTimer: ReturnType<typeof setTimeout> | null = null;
  private unsubscribe: (() => void) | null = null;
  /** Bumped whenever the user or data source changes: answers for an older one are dropped. */
  protected generation = 0;
  protected readonly edits = new EditTracker();
  /** Set when someone signs in while the workspace is shown: their data should go to the cloud. */
  private signedInHere = false;

  /** Asks for the data source once, then loads. */
  async start(): Promise<void> {
    void this.deps.dataFilePath?.().then(
      (dataFile) => this.set({ dataFile }),
      () => {},
    );
    const ds = await this.deps.createDataSource();
    this.set({ dataSource: ds });
    if (this.deps.isDesktopHost() && !ds.supportsLocalSync) {
      const reason = this.deps.fallbackReason() || this.text("toast.unknown");
      this.showToast(this.text("toast.fallback", { reason }), "err");
    }
    await this.userChanged();
  }

  /** The session changed while the workspace is shown: same workspace, new user id. */
  async setSession(session: Session | null): Promise<void> {
    const sameUser = (session?.id ?? null) === (this.state.session?.id ?? null);
    if (session && !this.state.session) this.signedInHere = true;
    this.set({ session });
    if (session) this.close("signIn");
    if (!sameUser && this.state.dataSource) await this.userChanged();
  }

  /** The workspace goes away. */
  override dispose(): void {
    this.leaveUser();
    super.dispose();
  }

  /** Ends what belongs to the current user: its change subscription, a pending refresh, answers in flight. */
  protected leaveUser(): void {
    this.generation++;
    this.unsubscribe?.();
    this.unsubscribe = null;
    if (this.notifyTimer) clearTimeout(this.notifyTimer);
    this.notifyTimer = null;
  }

  protected async userChanged(): Promise<void> {
    this.leaveUser();
    // The last user's contacts are not left open over the next one's workspace.
    this.set({ selected: null, layers: withoutLayers(this.state.layers, (l) => USER_LAYERS.has(l.kind)) });
    const ds = this.state.dataSource;
    if (!ds) return;
    const uid = this.uid;
    this.unsubscribe = ds.subscribe(uid, () => this.notified());
    await this.initialLoad();
  }

  /** The first load for a user; also what "try again" runs after it failed. */
  async initialLoad(): Promise<void> {
    const ds = this.state.dataSource;
    if (!ds) return;
    const gen = this.generation;
    const uid = this.uid;
    this.set({ loading: true, loadError: null });
    this.mirror();
    if (this.state.session && this.deps.isDesktopHost() && ds.claimAccount) {
      await ds.claimAccount(this.deps.deviceId, uid).catch(() => {});
    }
    if (!this.state.session && ds.setSyncMode) await ds.setSyncMode(uid, "local").catch(() => {});
    // Local mode was forced only because there was no account; signing in is asking for sync.
    if (this.state.session && this.signedInHere && ds.setSyncMode) {
      this.signedInHere = false;
      await ds.setSyncMode(uid, "cloud").catch(() => {});
    }
    let data: Dataset;
    try {
      data = await this.edits.load(() => ds.load(uid));
    } catch (e) {
      if (gen === this.generation) this.set({ loadError: this.errorText(e) });
      return;
    }
    if (gen !== this.generation) return;
    this.set({ ...pick(data), ...this.sealedState(ds), loading: false });
    const failed = ds.lastSyncError?.();
    if (failed) this.showToast(this.text("toast.syncFailed", { reason: this.errorText(failed) }), "err");
    this.mirror();
  }

  /** Mirrors the data source's sync mode, pending count and encryption state. */
  protected mirror(): void {
    const ds = this.state.dataSource;
    if (!ds) return;
    const before = this.state.e2ee;
    this.set(this.syncState(ds));
    this.tellE2EEChange(before);
    void this.refreshPending();
  }

  /** Says so once when a pass has just found the encryption setting changed without the passphrase. */
  protected tellE2EEChange(before: E2EEStatus): void {
    if (!before.changedWithoutPassphrase && this.state.e2ee.changedWithoutPassphrase) {
      this.showToast(this.text("sync.e2eeChanged.toast"), "err");
    }
  }

  /**
   * The sync mode and encryption state as the data source has them now. A pass can change the
   * encryption state (another device sealed the account, or turned it off), so every load reads it.
   */
  protected syncState(ds: DataSource): Partial<WorkspaceState> {
    return {
      ...(ds.getSyncMode ? { syncMode: ds.getSyncMode() } : {}),
      ...(ds.getE2EE ? { e2ee: ds.getE2EE() } : {}),
    };
  }

  /** Whether the last load found the account sealed; a sealed account keeps no editor open. */
  protected sealedState(ds: DataSource): Partial<WorkspaceState> {
    if (!ds.isSealed?.()) return { sealed: false };
    // Nor anything showing contacts it can no longer read.
    const shut = (l: Layer) => EDITOR_LAYERS.has(l.kind) || USER_LAYERS.has(l.kind);
    return { sealed: true, selected: null, layers: withoutLayers(this.state.layers, shut) };
  }

  async refreshPending(): Promise<void> {
    const ds = this.state.dataSource;
    if (!ds?.pendingCount) return;
    try {
      const [pending, refused] = await Promise.all([
        ds.pendingCount(this.uid),
        ds.refusedChanges ? ds.refusedChanges(this.uid) : [],
      ]);
      this.set({ pending, refused });
    } catch {
      // the count stays as it was
    }
  }

  async refresh(silent = false): Promise<void> {
    const ds = this.state.dataSource;
    if (!ds) return;
    const gen = this.generation;
    this.set({ refreshing: true });
    try {
      const uid = this.uid;
      const data = await this.edits.load(() => ds.load(uid));
      if (gen !== this.generation) return;
      const before = this.state.e2ee;
      this.set({
        ...pick(data),
        ...this.syncState(ds),
        ...this.sealedState(ds),
        lastRefresh: this.now(),
        loading: false,
        loadError: null,
      });
      if (!silent) this.showToast(this.text("toast.refreshed"));
      this.tellE2EEChange(before);
    } catch (e) {
      if (gen === this.generation)
        this.showToast(this.text("toast.refreshFailed", { reason: this.errorText(e) }), "err");
    } finally {
      this.set({ refreshing: false });
    }
  }

  /** The window came back to the front. */
  focused(): void {
    if (this.now() - this.state.lastRefresh > FOCUS_REFRESH_AFTER_MS) void this.refresh(true);
  }

  protected notified(): void {
    if (this.notifyTimer) clearTimeout(this.notifyTimer);
    this.notifyTimer = setTimeout(() => {
      this.notifyTimer = null;
      void this.refresh(true);
    }, NOTIFY_DELAY_MS);
  }

  /** "Sign out" ends this device's session only; the other devices stay signed in. */
  signOut(scope: SignOutScope): void {
    this.close("accountMenu");
    this.deps.signOut(scope);
  }
}

function pick(data: Dataset): Pick<WorkspaceState, "contacts" | "categories" | "reminders"> {
  return { contacts: data.contacts, categories: data.categories, reminders: data.reminders };
}
