// The workspace's state and every rule that changes it, outside React: the Dataset in memory,
// loading and refreshing, optimistic edits with their rollback, toasts, the open dialogs, and the
// sync and encryption actions. Components read it with useSyncExternalStore and call its methods;
// none of them touches a data source.
import type { AssistantResult, AssistantTask } from "./assistant/askAssistant";
import { answerOnDevice } from "./assistant/onDevice";
import { retryToast } from "./sync/refusedRules";
import { pushProgress } from "./sync/syncRules";
import { EditTracker } from "./editTracker";
import type { DataSource, E2EEStatus, SyncMode } from "../data/dataSource";
import {
  newContactRecord,
  newId,
  nowIso,
  type Category,
  type CategoryPatch,
  type Contact,
  type ContactPatch,
  type Dataset,
  type ReminderSetting,
} from "../data/records";
import { nextSort } from "./tags/tagRules";
import { tagColor, withTagColor } from "../data/tagColor";
import type { ImportWrites } from "../cards/importPlan";
import { runImport, type ImportOutcome } from "../cards/runImport";
import type { AllRows } from "../data/dataSource";
import type { RefusedChange, RefusedRef } from "../data/refusals";
import { getLang, translate, type MessageKey, type MessageValues } from "../i18n";
import { errorText } from "../data/textError";
import { mergePatch, movedReminder, type MergeChoices } from "./duplicates/mergeRules";

export type View = "graph" | "contacts" | "insights";
export const VIEWS: readonly View[] = ["graph", "contacts", "insights"];

/** The import dialog, or the export dialog with the people view's selection (null: everyone). */
export type TransferDialog = { kind: "import" } | { kind: "export"; ids: string[] | null };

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
  tagManagerOpen: boolean;
  quickSearchOpen: boolean;
  refreshing: boolean;
  accountMenuOpen: boolean;
  signInOpen: boolean;
  syncSettingsOpen: boolean;
  newContactOpen: boolean;
  transfer: TransferDialog | null;
  /** The two contacts the merge dialog shows, while it is open. */
  mergePair: readonly [string, string] | null;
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
export const NOTIFY_DELAY_MS = 800;
export const FOCUS_REFRESH_AFTER_MS = 15000;
export const PROGRESS_POLL_MS = 300;

export interface NewContactForm {
  name: string;
  company?: string;
  role?: string;
  phone?: string;
}

const emptyToNull = (v: string | undefined) => (v ? v : null);

export class WorkspaceStore {
  private state: WorkspaceState;
  private readonly listeners = new Set<() => void>();
  private toastTimer: ReturnType<typeof setTimeout> | null = null;
  private notifyTimer: ReturnType<typeof setTimeout> | null = null;
  private unsubscribe: (() => void) | null = null;
  /** Bumped whenever the user or data source changes: answers for an older one are dropped. */
  private generation = 0;
  private readonly edits = new EditTracker();
  /** Set when someone signs in while the workspace is shown: their data should go to the cloud. */
  private signedInHere = false;
  private readonly now: () => number;
  private readonly warn: (...args: unknown[]) => void;

  constructor(
    private readonly deps: WorkspaceDeps,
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
      tagManagerOpen: false,
      quickSearchOpen: false,
      refreshing: false,
      accountMenuOpen: false,
      signInOpen: false,
      syncSettingsOpen: false,
      newContactOpen: false,
      transfer: null,
      mergePair: null,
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

  // ---- reading ----

  getState = (): WorkspaceState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private set(patch: Partial<WorkspaceState>): void {
    this.state = { ...this.state, ...patch };
    for (const l of this.listeners) l();
  }

  /** The user id: the account's when signed in, else the device's. */
  get uid(): string {
    return this.state.session?.id ?? this.deps.deviceId;
  }

  // ---- life ----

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
    this.set({ session, ...(session ? { signInOpen: false } : {}) });
    if (!sameUser && this.state.dataSource) await this.userChanged();
  }

  /** The workspace goes away. */
  dispose(): void {
    this.leaveUser();
    if (this.toastTimer) clearTimeout(this.toastTimer);
    this.toastTimer = null;
  }

  /** Ends what belongs to the current user: its change subscription, a pending refresh, answers in flight. */
  private leaveUser(): void {
    this.generation++;
    this.unsubscribe?.();
    this.unsubscribe = null;
    if (this.notifyTimer) clearTimeout(this.notifyTimer);
    this.notifyTimer = null;
  }

  private async userChanged(): Promise<void> {
    this.leaveUser();
    // The last user's contact is not left open over the next one's workspace.
    this.set({ selected: null });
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
  private mirror(): void {
    const ds = this.state.dataSource;
    if (!ds) return;
    const before = this.state.e2ee;
    this.set(this.syncState(ds));
    this.tellE2EEChange(before);
    void this.refreshPending();
  }

  /** Says so once when a pass has just found the encryption setting changed without the passphrase. */
  private tellE2EEChange(before: E2EEStatus): void {
    if (!before.changedWithoutPassphrase && this.state.e2ee.changedWithoutPassphrase) {
      this.showToast(this.text("sync.e2eeChanged.toast"), "err");
    }
  }

  /**
   * The sync mode and encryption state as the data source has them now. A pass can change the
   * encryption state (another device sealed the account, or turned it off), so every load reads it.
   */
  private syncState(ds: DataSource): Partial<WorkspaceState> {
    return {
      ...(ds.getSyncMode ? { syncMode: ds.getSyncMode() } : {}),
      ...(ds.getE2EE ? { e2ee: ds.getE2EE() } : {}),
    };
  }

  /** Whether the last load found the account sealed; a sealed account keeps no editor open. */
  private sealedState(ds: DataSource): Partial<WorkspaceState> {
    if (!ds.isSealed?.()) return { sealed: false };
    return { sealed: true, selected: null, tagManagerOpen: false, newContactOpen: false };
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

  // ---- refreshing ----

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

  private notified(): void {
    if (this.notifyTimer) clearTimeout(this.notifyTimer);
    this.notifyTimer = setTimeout(() => {
      this.notifyTimer = null;
      void this.refresh(true);
    }, NOTIFY_DELAY_MS);
  }

  // ---- toasts, views and dialogs ----

  showToast(msg: string, type: Toast["type"] = "ok"): void {
    if (this.toastTimer) clearTimeout(this.toastTimer);
    this.set({ toast: { msg, type } });
    this.toastTimer = setTimeout(() => {
      this.toastTimer = null;
      this.set({ toast: null });
    }, TOAST_MS);
  }

  setView(view: View): void {
    this.set({ view });
  }

  select(contact: Contact | null): void {
    this.set({ selected: contact });
  }

  open(
    dialog: "tagManagerOpen" | "quickSearchOpen" | "newContactOpen" | "signInOpen" | "accountMenuOpen",
    open = true,
  ): void {
    // A sealed account offers nothing to edit.
    if (open && this.state.sealed && (dialog === "tagManagerOpen" || dialog === "newContactOpen")) return;
    this.set({ [dialog]: open });
  }

  /** A desktop notification was activated: its contact opens, if it is still here. */
  openContact(id: string): void {
    const contact = this.state.contacts.find((c) => c.id === id);
    if (contact) this.set({ selected: contact });
  }

  openMerge(a: string, b: string): void {
    this.set({ mergePair: [a, b] });
  }

  closeMerge(): void {
    this.set({ mergePair: null });
  }

  toggleQuickSearch(): void {
    this.set({ quickSearchOpen: !this.state.quickSearchOpen });
  }

  openSyncSettings(): void {
    this.mirror();
    this.set({ syncSettingsOpen: true });
  }

  closeSyncSettings(): void {
    this.set({ syncSettingsOpen: false });
  }

  /** Escape with the palette closed: the tag manager first, then the selection. */
  escape(): void {
    if (this.state.tagManagerOpen) this.set({ tagManagerOpen: false });
    else if (this.state.selected) this.set({ selected: null });
  }

  /** "Sign out" ends this device's session only; the other devices stay signed in. */
  signOut(scope: SignOutScope): void {
    this.set({ accountMenuOpen: false });
    this.deps.signOut(scope);
  }

  // ---- edits: optimistic, rolled back on failure ----

  /** Runs an edit: `change` first, then the call; on failure the named lists go back. */
  private async edit(
    tag: string,
    restore: (keyof Pick<WorkspaceState, "contacts" | "categories" | "reminders">)[],
    change: () => void,
    call: (ds: DataSource, uid: string) => Promise<void>,
    ok: string | null,
    failure: (e: unknown) => string,
  ): Promise<boolean> {
    const ds = this.state.dataSource;
    if (!ds || this.state.sealed) return false;
    const lists: Partial<WorkspaceState> = {};
    for (const key of restore) Object.assign(lists, { [key]: this.state[key] });
    const selectedBefore = this.state.selected;
    return this.edits.run(async () => {
      change();
      try {
        await call(ds, this.uid);
      } catch (e) {
        this.warn(tag, e);
        // The panel's copy goes back too, so it never shows a value that was not saved.
        const sameSelected = selectedBefore !== null && this.state.selected?.id === selectedBefore.id;
        this.set({ ...lists, ...(sameSelected ? { selected: selectedBefore } : {}) });
        this.showToast(failure(e), "err");
        return false;
      }
      if (ok) this.showToast(ok);
      return true;
    });
  }

  /** Applies a change to a contact in the list and, when it is the selected one, to that copy. */
  private patchBoth(id: string, fn: (c: Contact) => Contact): void {
    const selected = this.state.selected;
    this.set({
      contacts: this.state.contacts.map((c) => (c.id === id ? fn(c) : c)),
      ...(selected?.id === id ? { selected: fn(selected) } : {}),
    });
  }

  assignCategory = (id: string, categoryId: string | null) =>
    this.edit(
      "[assignCategory]",
      ["contacts"],
      () => this.patchBoth(id, (c) => ({ ...c, category_id: categoryId })),
      (ds, uid) => ds.updateContact(uid, id, { category_id: categoryId }),
      this.text(categoryId ? "toast.tagged" : "toast.untagged"),
      () => this.text("toast.tagFailed"),
    );

  assignCategoryBulk = async (ids: string[], categoryId: string | null) => {
    if (ids.length === 0) return false;
    const listed = new Set(ids);
    return this.edit(
      "[assignCategoryBulk]",
      ["contacts"],
      () =>
        this.set({
          contacts: this.state.contacts.map((c) => (listed.has(c.id) ? { ...c, category_id: categoryId } : c)),
        }),
      (ds, uid) => ds.bulkAssignCategory(uid, ids, categoryId),
      this.text("toast.taggedMany", { n: ids.length }),
      () => this.text("toast.tagManyFailed"),
    );
  };

  /**
   * A request to the assistant; failures come back as reasons. Where contact text must stay on
   * this device (local use without an account, local-only mode, end-to-end encryption) the
   * built-in answers are worked out here and nothing is sent; otherwise the cloud function answers.
   */
  ask = async (task: AssistantTask, extra: Record<string, unknown>): Promise<AssistantResult> => {
    // Answers come in the language the reader reads now.
    const request = { ...extra, lang: getLang() };
    if (await this.contactTextStaysHere()) return answerOnDevice(task, request);
    return this.deps.ask ? this.deps.ask(task, request) : { ok: false, reason: "unauth" };
  };

  private async contactTextStaysHere(): Promise<boolean> {
    if (!this.state.session) return true;
    const ds = this.state.dataSource;
    if (!ds?.keepsDataOnDevice) return false;
    // When the device cannot tell, it keeps the text.
    return ds.keepsDataOnDevice(this.uid).catch(() => true);
  }

  logContact = async (id: string) => {
    const listed = this.state.contacts.find((c) => c.id === id);
    if (!listed) return false;
    const patch = { last_contact_at: nowIso(), interaction_count: listed.interaction_count + 1 };
    return this.edit(
      "[logContact]",
      ["contacts"],
      () => this.patchBoth(id, (c) => ({ ...c, ...patch })),
      (ds, uid) => ds.updateContact(uid, id, patch),
      this.text("toast.logged"),
      () => this.text("toast.logFailed"),
    );
  };

  createContact = async (form: NewContactForm) => {
    const contact = newContactRecord({
      id: newId(),
      user_id: this.uid,
      name: form.name,
      role: emptyToNull(form.role),
      company: emptyToNull(form.company),
      phone: emptyToNull(form.phone),
    });
    const done = await this.edit(
      "[createContact]",
      ["contacts"],
      () => this.set({ contacts: [contact, ...this.state.contacts] }),
      (ds, uid) =>
        ds.createContact(uid, {
          id: contact.id,
          name: form.name,
          company: form.company,
          role: form.role,
          phone: form.phone,
        }),
      this.text("toast.created", { name: form.name }),
      (e) => this.text("toast.createFailed", { reason: this.errorText(e) }),
    );
    if (done) this.set({ selected: contact });
    return done;
  };

  updateContact = (id: string, patch: ContactPatch) =>
    this.edit(
      "[updateContact]",
      ["contacts"],
      () => this.patchBoth(id, (c) => ({ ...c, ...patch })),
      (ds, uid) => ds.updateContact(uid, id, patch),
      this.text("toast.saved"),
      () => this.text("toast.saveFailed"),
    );

  setReminder = (contactId: string, reminder: ReminderSetting) =>
    this.edit(
      "[setReminder]",
      ["reminders"],
      () => this.set({ reminders: { ...this.state.reminders, [contactId]: reminder } }),
      (ds, uid) => ds.setReminder(uid, contactId, reminder),
      reminder.enabled ? this.text("toast.reminderOn", { n: reminder.frequency_days }) : this.text("toast.reminderOff"),
      () => this.text("toast.reminderFailed"),
    );

  /**
   * Makes two contacts one: the kept one is written with the merged values and takes the other's
   * reminder when it has none; the other is soft-deleted, so the merge reaches every device. The
   * other goes last, so a failure part-way loses nothing.
   */
  mergeContacts = async (keptId: string, otherId: string, choices: MergeChoices) => {
    const kept = this.state.contacts.find((c) => c.id === keptId);
    const other = this.state.contacts.find((c) => c.id === otherId);
    if (!kept || !other || keptId === otherId) return false;
    const patch = mergePatch(kept, other, choices);
    const otherReminder = this.state.reminders[otherId];
    const moved = movedReminder(this.state.reminders[keptId], otherReminder);
    const deletedAt = nowIso();
    const name = (patch.name ?? kept.name) || "";
    const done = await this.edit(
      "[mergeContacts]",
      ["contacts", "reminders"],
      () => {
        const reminders = { ...this.state.reminders };
        if (moved) reminders[keptId] = moved;
        delete reminders[otherId];
        const selected = this.state.selected;
        this.set({
          contacts: this.state.contacts
            .filter((c) => c.id !== otherId)
            .map((c) => (c.id === keptId ? { ...c, ...patch } : c)),
          reminders,
          mergePair: null,
          ...(selected?.id === otherId || selected?.id === keptId ? { selected: { ...kept, ...patch } } : {}),
        });
      },
      async (ds, uid) => {
        await ds.updateContact(uid, keptId, patch);
        if (moved) await ds.setReminder(uid, keptId, moved);
        if (otherReminder?.enabled) await ds.setReminder(uid, otherId, { ...otherReminder, enabled: 0 });
        await ds.updateContact(uid, otherId, { deleted_at: deletedAt });
      },
      this.text("merge.done", { name }),
      (e) => this.text("merge.failed", { reason: this.errorText(e) }),
    );
    // Some of the writes may have landed before the failure: show what is stored.
    if (!done) await this.refresh(true);
    return done;
  };

  /** A text in the language the user reads now (toasts are made at the moment they show). */
  private text(key: MessageKey, values?: MessageValues): string {
    return translate(getLang(), key, values);
  }

  private errorText(e: unknown): string {
    return errorText(e, (key, values) => this.text(key, values));
  }

  /** Returns the new tag, or null when it could not be made. */
  createCategory = async (name: string, chosen: string): Promise<Category | null> => {
    const ds = this.state.dataSource;
    const color = tagColor(chosen);
    if (!ds || this.state.sealed) return null;
    const now = nowIso();
    const sort = nextSort(this.state.categories);
    const tag: Category = {
      id: newId(),
      user_id: this.uid,
      name,
      color,
      sort,
      preset_key: "",
      created_at: now,
      updated_at: now,
      deleted_at: null,
    };
    return this.edits.run(async () => {
      this.set({ categories: [...this.state.categories, tag] });
      try {
        await ds.createCategory(this.uid, { id: tag.id, name, color, sort });
      } catch (e) {
        this.warn("[createCategory]", e);
        // Only the new tag goes: others added meanwhile stay.
        this.set({ categories: this.state.categories.filter((c) => c.id !== tag.id) });
        this.showToast(this.text("toast.tagCreateFailed"), "err");
        return null;
      }
      this.showToast(this.text("toast.tagCreated", { name }));
      return tag;
    });
  };

  updateCategory = (id: string, change: CategoryPatch) => {
    const patch = withTagColor(change);
    return this.edit(
      "[updateCategory]",
      ["categories"],
      () => this.set({ categories: this.state.categories.map((c) => (c.id === id ? { ...c, ...patch } : c)) }),
      (ds, uid) => ds.updateCategory(uid, id, patch),
      null,
      () => this.text("toast.tagUpdateFailed"),
    );
  };

  deleteCategory = (id: string) =>
    this.edit(
      "[deleteCategory]",
      ["categories", "contacts"],
      () => {
        const selected = this.state.selected;
        this.set({
          categories: this.state.categories.filter((c) => c.id !== id),
          contacts: this.state.contacts.map((c) => (c.category_id === id ? { ...c, category_id: null } : c)),
          ...(selected?.category_id === id ? { selected: { ...selected, category_id: null } } : {}),
        });
      },
      (ds, uid) => ds.deleteCategory(uid, id),
      this.text("toast.tagDeleted"),
      () => this.text("toast.tagDeleteFailed"),
    );

  // ---- import, export and backup ----

  openTransfer(transfer: TransferDialog | null): void {
    this.set({ transfer });
  }

  /** Whether the data source can take imports and backups (the local store can). */
  canTransfer(): boolean {
    const ds = this.state.dataSource;
    return !!(ds?.createContacts && ds.mergeContacts && ds.allRows && ds.restoreRows) && !this.state.sealed;
  }

  /**
   * Writes an import in batches. The list takes what was stored once at the end (also after a
   * stop or a failure): redrawing ten thousand rows after every batch would cost more than the
   * writes themselves. The whole import is one edit, so no load lands between its batches and
   * the end.
   */
  importContacts = async (
    writes: ImportWrites,
    progress: (done: number, total: number) => void,
    stopRequested: () => boolean,
  ): Promise<ImportOutcome> => {
    const ds = this.state.dataSource;
    if (!ds?.createContacts || !ds.mergeContacts || this.state.sealed) {
      return { added: 0, merged: 0, skipped: writes.skipped, stopped: false, error: "unavailable" };
    }
    const uid = this.uid;
    const created: Contact[] = [];
    const patches = new Map<string, ContactPatch>();
    const outcome = await this.edits.run(async () => {
      const outcome = await runImport(
        writes,
        {
          createContacts: async (batch) => {
            await ds.createContacts!(uid, batch);
            created.push(...batch);
          },
          mergeContacts: async (batch) => {
            await ds.mergeContacts!(uid, batch);
            for (const m of batch) patches.set(m.id, m.patch);
          },
        },
        progress,
        stopRequested,
      );
      const merged = this.state.contacts.map((c) => (patches.has(c.id) ? { ...c, ...patches.get(c.id) } : c));
      this.set({ contacts: [...created.reverse(), ...merged] });
      return outcome;
    });
    void this.refreshPending();
    return outcome;
  };

  /** Every live row, for a backup; null where the data source cannot give them. */
  allRows = async (): Promise<AllRows | null> => {
    const ds = this.state.dataSource;
    return ds?.allRows ? ds.allRows(this.uid) : null;
  };

  restoreBackup = async (rows: AllRows) => {
    const ds = this.state.dataSource;
    if (!ds?.restoreRows) throw new Error("unavailable");
    const uid = this.uid;
    const written = await this.edits.run(() => ds.restoreRows!(uid, rows));
    await this.refresh(true);
    await this.refreshPending();
    return written;
  };

  // ---- sync and encryption ----

  setSyncMode = async (mode: SyncMode): Promise<void> => {
    const ds = this.state.dataSource;
    if (!ds?.setSyncMode) return;
    if (mode === "cloud" && !this.state.session) {
      this.set({ signInOpen: true });
      return;
    }
    this.set({ syncMode: mode });
    try {
      await ds.setSyncMode(this.uid, mode);
    } catch (e) {
      this.set({ syncMode: ds.getSyncMode?.() ?? this.state.syncMode });
      this.showToast(this.errorText(e), "err");
      return;
    }
    await this.refresh(true);
    await this.refreshPending();
    this.showToast(this.text(mode === "local" ? "toast.modeLocal" : "toast.modeCloud"));
  };

  syncNow = async (): Promise<void> => {
    const ds = this.state.dataSource;
    if (!ds?.syncNow) return;
    await this.refreshPending();
    const atStart = this.state.pending;
    this.set({ refreshing: true, syncProgress: 0 });
    // The count falls as the rows go; follow it for the progress bar while the pass runs.
    let running = true;
    const follow = async () => {
      while (running) {
        await new Promise((r) => setTimeout(r, PROGRESS_POLL_MS));
        if (!running) return;
        await this.refreshPending();
        if (running) this.set({ syncProgress: pushProgress(atStart, this.state.pending) });
      }
    };
    const following = follow();
    const failure = await ds.syncNow(this.uid).then(
      () => null,
      (e: unknown) => this.errorText(e),
    );
    running = false;
    await following;
    this.set({ syncProgress: null });
    await this.refresh(true);
    await this.refreshPending();
    // What did not go stays pending; the user is told, not shown a success.
    if (failure) this.showToast(this.text("toast.syncFailed", { reason: failure }), "err");
    else this.showToast(this.text("toast.synced"));
  };

  /** Sends a refused change again and says what became of it. */
  retryRefused = (change: RefusedRef) =>
    this.actOnRefused(async (ds, uid) => {
      const outcome = await ds.retryRefused!(uid, change);
      return () => retryToast(outcome, change, this.state.refused, (key, values) => this.text(key, values));
    });

  /** Drops a refused change: the cloud's version where it has one, else it stays here unsent. */
  dropRefused = (change: RefusedRef) =>
    this.actOnRefused(async (ds, uid) => {
      await ds.dropRefused!(uid, change);
      return () => ({ msg: this.text("sync.refused.dropped"), type: "ok" as const });
    });

  private async actOnRefused(run: (ds: DataSource, uid: string) => Promise<() => Toast>): Promise<void> {
    const ds = this.state.dataSource;
    if (!ds?.retryRefused || !ds.dropRefused || this.state.refusedBusy) return;
    this.set({ refusedBusy: true });
    try {
      const toast = await run(ds, this.uid);
      await this.refreshPending();
      await this.refresh(true);
      const { msg, type } = toast();
      this.showToast(msg, type);
    } catch (e) {
      await this.refreshPending();
      this.showToast(this.text("sync.refused.failed", { reason: this.errorText(e) }), "err");
    } finally {
      this.set({ refusedBusy: false });
    }
  }

  private async encryption(
    run: ((ds: DataSource, uid: string) => Promise<void>) | null,
    ok: MessageKey,
  ): Promise<void> {
    const ds = this.state.dataSource;
    if (!ds) return;
    this.set({ e2eeBusy: true });
    try {
      if (run) await run(ds, this.uid);
      if (ds.getE2EE) this.set({ e2ee: ds.getE2EE() });
      await this.refreshPending();
      await this.refresh(true);
      if (run) this.showToast(this.text(ok));
    } catch (e) {
      this.showToast(this.errorText(e), "err");
    } finally {
      // A failed flow may still have changed the state (a passphrase taken, then a failed pass).
      this.set({ e2eeBusy: false, ...(ds.getE2EE ? { e2ee: ds.getE2EE() } : {}) });
    }
  }

  enableE2EE = (passphrase: string) =>
    this.encryption(
      this.state.dataSource?.enableE2EE ? (ds, uid) => ds.enableE2EE!(uid, passphrase) : null,
      "toast.e2eeOn",
    );

  unlockE2EE = (passphrase: string) =>
    this.encryption(
      this.state.dataSource?.unlockE2EE ? (ds, uid) => ds.unlockE2EE!(uid, passphrase) : null,
      "toast.unlocked",
    );

  disableE2EE = () =>
    this.encryption(this.state.dataSource?.disableE2EE ? (ds, uid) => ds.disableE2EE!(uid) : null, "toast.e2eeOff");

  /** The user has read the notice that the encryption setting was changed without the passphrase. */
  dismissE2EEChange = async (): Promise<void> => {
    const ds = this.state.dataSource;
    if (!ds?.dismissE2EEChange) return;
    try {
      await ds.dismissE2EEChange(this.uid);
    } catch (e) {
      this.showToast(this.errorText(e), "err");
    }
    if (ds.getE2EE) this.set({ e2ee: ds.getE2EE() });
  };
}

function pick(data: Dataset): Pick<WorkspaceState, "contacts" | "categories" | "reminders"> {
  return { contacts: data.contacts, categories: data.categories, reminders: data.reminders };
}

/** The account badge's initial: the e-mail's first character upper-cased, or "U". */
export function initialOf(email: string | null | undefined): string {
  return email ? email.charAt(0).toUpperCase() : "U";
}
