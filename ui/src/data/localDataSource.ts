// The local data source: every read from the local SQLite tables, every write to them first; a
// background sync keeps them in step with the cloud, sealed when encryption is on.
import type { SupabaseClient } from "@supabase/supabase-js";

import type { SqlBridge } from "./bridge";
import { insertContacts, mergeContacts, restoreRows } from "./batchSql";
import type { AllRows, DataSource, E2EEStatus, SyncMode } from "./dataSource";
import { E2EEState } from "./e2ee";
import { TextError } from "./textError";
import { LOCAL_DB, REV, revColumnStatement, revTriggerStatement, schemaStatements } from "./localSchema";
import {
  errorMessage,
  patchEntries,
  remindersMap,
  nowIso,
  type Category,
  type CategoryPatch,
  type Contact,
  type ContactPatch,
  type Dataset,
  type NewCategory,
  type NewContact,
  type ReminderRow,
  type ReminderSetting,
} from "./records";
import {
  forgetRefusal,
  isSynced,
  listRefused,
  refusedVersion,
  type RefusedChange,
  type RefusedRef,
  type RetryOutcome,
} from "./refusals";
import { checkRestoreRows } from "./restoreCheck";
import { LinkStore } from "./carddav/linkStore";
import type { ProtectedStore } from "./sessionStorageAdapter";
import { runPass, SKIPPED_SEALED_KEY, takeCloudVersion, type SyncContext } from "./syncEngine";
import {
  CATEGORIES,
  columnsOf,
  CONTACTS,
  countsByList,
  pullCursorKey,
  referencedFirst,
  REMINDERS,
  sealedFields,
  SYNCED_TABLES,
  type ListName,
  type RowOf,
  type SyncedTable,
  type TableDef,
} from "./tables";
import { tagColor, withTagColor } from "./tagColor";

/**
 * A table's live rows as the workspace reads them, in its order; `dataset` also leaves out rows
 * whose flag is off where the table says so.
 */
function selectLive(t: TableDef, dataset: boolean): string {
  const on = dataset && t.read.onlyOn ? ` AND ${t.read.onlyOn}=1` : "";
  const order = t.read.order ? ` ORDER BY ${t.read.order.column} ${t.read.order.descending ? "DESC" : "ASC"}` : "";
  return `SELECT ${columnsOf(t).join(",")} FROM ${t.name} WHERE user_id=? AND deleted_at IS NULL${on}${order}`;
}
/** The tables whose fields are sealed while encryption is on. */
const SEALED_TABLES = SYNCED_TABLES.filter((t) => sealedFields(t).length > 0);
/** Rows per restoring statement: well under SQLite's limit of parameters in one statement. */
const RESTORE_CHUNK = 500;
const SYNC_INTERVAL_MS = 45000;

/** An edit of one row that found none (deleted meanwhile, or another account's) is not saved. */
function changedOne({ rowsAffected }: { rowsAffected: number }): void {
  if (rowsAffected === 0) throw new TextError("error.rowGone");
}
/** Whose pull cursors and encryption state `sync_meta` holds. */
const SYNC_OWNER_KEY = "sync_owner";

export interface LocalDataSourceDeps {
  bridge: SqlBridge;
  /** The cloud client, asked for only when a pass or an encryption flow needs it. */
  cloud: () => SupabaseClient;
  /** The protected credential store; null where the platform has none. */
  credentials: ProtectedStore | null;
  /** The cloud server's address: pull cursors belong to one server and restart on another. */
  server?: string;
}

/** Where `sync_meta` keeps the address of the server the pull cursors belong to. */
const SERVER_KEY = "cloud_server";

/** Builds "a=?,b=?,updated_at=?,synced=0" and its values from a checked patch. */
function assignments(entries: [string, unknown][], now: string): { sql: string; values: unknown[] } {
  const parts = entries.map(([key]) => `${key}=?`);
  parts.push("updated_at=?", "synced=0");
  return { sql: parts.join(","), values: [...entries.map(([, v]) => v), now] };
}

export class LocalDataSource implements DataSource, SyncContext {
  readonly supportsLocalSync = true as const;
  readonly bridge: SqlBridge;
  readonly cloud: () => SupabaseClient;
  readonly e2ee: E2EEState;
  private readonly server: string | undefined;
  db = "";
  mode: SyncMode = "cloud";
  /** The pass under way, if any. */
  private running: Promise<boolean> | null = null;
  /** The pass that runs once the running one ends, for those who asked meanwhile. */
  private next: Promise<boolean> | null = null;
  _lastErr: string | null = null;

  constructor(deps: LocalDataSourceDeps) {
    this.bridge = deps.bridge;
    this.cloud = deps.cloud;
    this.server = deps.server;
    this.e2ee = new E2EEState({
      cloud: deps.cloud,
      credentials: deps.credentials,
      cursor: (k) => this.cursor(k),
      setCursor: (k, v) => this.setCursor(k, v),
      resetSynced: (userId) => this.resetSynced(userId),
      refetchSealed: () => this.refetchSealed(),
      sync: (userId) => this.sync(userId),
    });
  }

  // ---- store ----

  async init(): Promise<void> {
    this.db = await this.bridge.load(LOCAL_DB);
    for (const statement of schemaStatements()) await this.bridge.execute(this.db, statement, []);
    for (const { name } of SYNCED_TABLES) {
      await this.addRevColumn(name);
      await this.bridge.execute(this.db, revTriggerStatement(name), []);
    }
    this.mode = (await this.cursor("sync_mode")) === "local" ? "local" : "cloud";
    if (this.server !== undefined) await this.followServer(this.server);
  }

  /**
   * Another server numbers its changes anew: a cursor from the last one would pass rows over, so
   * every table is pulled from the beginning. The rows themselves stay as they are.
   */
  private async followServer(server: string): Promise<void> {
    const last = await this.cursor(SERVER_KEY);
    if (last === server) return;
    if (last !== "") {
      for (const { name } of SYNCED_TABLES) await this.setCursor(pullCursorKey(name), "");
      await this.setCursor(SKIPPED_SEALED_KEY, "");
    }
    await this.setCursor(SERVER_KEY, server);
  }

  /** Gives an older file the change counter; another window may be doing the same at this moment. */
  private async addRevColumn(table: SyncedTable): Promise<void> {
    const has = () =>
      this.bridge
        .select(this.db, "SELECT name FROM pragma_table_info(?) WHERE name=?", [table, REV])
        .then((r) => r.length > 0);
    if (await has()) return;
    try {
      await this.bridge.execute(this.db, revColumnStatement(table), []);
    } catch (e) {
      if (!(await has())) throw e;
    }
  }

  async cursor(key: string): Promise<string> {
    const rows = await this.bridge.select<{ value: string | null }>(
      this.db,
      "SELECT value FROM sync_meta WHERE key=?",
      [key],
    );
    return rows[0]?.value || "";
  }

  async setCursor(key: string, value: string): Promise<void> {
    await this.bridge.execute(
      this.db,
      "INSERT INTO sync_meta (key,value) VALUES (?,?) ON CONFLICT(key) DO UPDATE SET value=excluded.value",
      [key, value],
    );
  }

  private async write(sql: string, values: unknown[]): Promise<void> {
    await this.bridge.execute(this.db, sql, values);
  }

  async readLocal(userId: string): Promise<Dataset> {
    // Three reads, sent together: the bridge runs them on separate connections.
    const [contacts, categories, reminders] = await Promise.all([
      this.bridge.select<Contact>(this.db, selectLive(CONTACTS, true), [userId]),
      this.bridge.select<Category>(this.db, selectLive(CATEGORIES, true), [userId]),
      this.bridge.select<ReminderRow>(this.db, selectLive(REMINDERS, true), [userId]),
    ]);
    // Rows stored by an older build may hold any colour text.
    return { contacts, categories: categories.map(withTagColor), reminders: remindersMap(reminders) };
  }

  async createContact(userId: string, c: NewContact): Promise<void> {
    const now = nowIso();
    await this.write(
      "INSERT INTO contacts (id,user_id,name,company,role,phone,strength,interaction_count,is_demo,created_at,updated_at,synced) " +
        "VALUES (?,?,?,?,?,?,50,0,0,?,?,0)",
      [c.id, userId, c.name, c.company ?? "", c.role ?? "", c.phone ?? "", now, now],
    );
    this.bgSync(userId);
  }

  async writeContact(userId: string, id: string, patch: ContactPatch): Promise<void> {
    const set = assignments(patchEntries(patch, CONTACTS), nowIso());
    const sql = `UPDATE contacts SET ${set.sql} WHERE id=? AND user_id=?`;
    changedOne(await this.bridge.execute(this.db, sql, [...set.values, id, userId]));
  }

  async updateContact(userId: string, id: string, patch: ContactPatch): Promise<void> {
    await this.writeContact(userId, id, patch);
    this.bgSync(userId);
  }

  async bulkAssignCategory(userId: string, ids: string[], categoryId: string | null): Promise<void> {
    await this.write(
      `UPDATE contacts SET category_id=?, updated_at=?, synced=0 WHERE user_id=? AND id IN (${ids.map(() => "?").join(",")})`,
      [categoryId, nowIso(), userId, ...ids],
    );
    this.bgSync(userId);
  }

  async createCategory(userId: string, c: NewCategory): Promise<void> {
    const now = nowIso();
    await this.write(
      "INSERT INTO rel_categories (id,user_id,name,color,sort,preset_key,created_at,updated_at,synced) " +
        "VALUES (?,?,?,?,?,'',?,?,0)",
      [c.id, userId, c.name, tagColor(c.color), c.sort, now, now],
    );
    this.bgSync(userId);
  }

  async updateCategory(userId: string, id: string, patch: CategoryPatch): Promise<void> {
    const entries = patchEntries(withTagColor(patch), CATEGORIES);
    if (entries.length === 0) return;
    const set = assignments(entries, nowIso());
    const sql = `UPDATE rel_categories SET ${set.sql} WHERE id=? AND user_id=?`;
    changedOne(await this.bridge.execute(this.db, sql, [...set.values, id, userId]));
    this.bgSync(userId);
  }

  async deleteCategory(userId: string, id: string): Promise<void> {
    const now = nowIso();
    await this.write("UPDATE rel_categories SET deleted_at=?, updated_at=?, synced=0 WHERE id=? AND user_id=?", [
      now,
      now,
      id,
      userId,
    ]);
    await this.write("UPDATE contacts SET category_id=NULL, updated_at=?, synced=0 WHERE category_id=? AND user_id=?", [
      now,
      id,
      userId,
    ]);
    this.bgSync(userId);
  }

  async setReminder(userId: string, contactId: string, r: ReminderSetting): Promise<void> {
    await this.write(
      "INSERT INTO reminders (contact_id,user_id,frequency_days,enabled,updated_at,deleted_at,synced) " +
        "VALUES (?,?,?,?,?,NULL,0) ON CONFLICT(contact_id) DO UPDATE SET frequency_days=excluded.frequency_days, " +
        "enabled=excluded.enabled, updated_at=excluded.updated_at, deleted_at=NULL, synced=0",
      [contactId, userId, r.frequency_days, r.enabled, nowIso()],
    );
    this.bgSync(userId);
  }

  async createContacts(userId: string, contacts: Contact[]): Promise<void> {
    if (contacts.length === 0) return;
    const s = insertContacts(userId, contacts);
    await this.write(s.sql, s.values);
    this.bgSync(userId);
  }

  async mergeContacts(userId: string, merges: { id: string; patch: ContactPatch }[]): Promise<void> {
    if (merges.length === 0) return;
    const s = mergeContacts(userId, merges, nowIso());
    await this.write(s.sql, s.values);
    this.bgSync(userId);
  }

  /** Deletes contacts as a deletion in Kithra does: the rows stay, marked, until the cloud has them. */
  async deleteContacts(userId: string, ids: string[]): Promise<void> {
    if (ids.length === 0) return;
    const now = nowIso();
    await this.write(
      `UPDATE contacts SET deleted_at=?, updated_at=?, synced=0 WHERE user_id=? AND id IN (${ids.map(() => "?").join(",")})`,
      [now, now, userId, ...ids],
    );
    this.bgSync(userId);
  }

  async allRows(userId: string): Promise<AllRows> {
    const lists = await Promise.all(
      SYNCED_TABLES.map((t) => this.bridge.select<RowOf<typeof t>>(this.db, selectLive(t, false), [userId])),
    );
    return Object.fromEntries(SYNCED_TABLES.map((t, i) => [t.list, lists[i]])) as unknown as AllRows;
  }

  async restoreRows(userId: string, rows: AllRows): Promise<Record<ListName, number>> {
    // Whoever hands rows in, they are checked whole first: a bad one writes nothing at all.
    const checked = checkRestoreRows(rows);
    if (!checked.ok) throw new Error(checked.detail);
    const written = countsByList();
    for (const t of referencedFirst()) {
      const list = checked.rows[t.list] as unknown as Record<string, unknown>[];
      for (let i = 0; i < list.length; i += RESTORE_CHUNK) {
        const s = restoreRows(t, userId, list.slice(i, i + RESTORE_CHUNK));
        written[t.list] += (await this.bridge.execute(this.db, s.sql, s.values)).rowsAffected;
      }
    }
    this.bgSync(userId);
    return written;
  }

  async pendingCount(userId: string): Promise<number> {
    // Asked together: each answer crosses the bridge once, and the panel waits for all three.
    const counts = await Promise.all(
      SYNCED_TABLES.map(({ name }) =>
        this.bridge.select<{ n: number }>(this.db, `SELECT COUNT(*) as n FROM ${name} WHERE user_id=? AND synced=0`, [
          userId,
        ]),
      ),
    );
    return counts.reduce((total, rows) => total + (rows[0]?.n ?? 0), 0);
  }

  refusedChanges(userId: string): Promise<RefusedChange[]> {
    return listRefused(this.bridge, this.db, userId);
  }

  async retryRefused(userId: string, change: RefusedRef): Promise<RetryOutcome> {
    await forgetRefusal(this.bridge, this.db, userId, change);
    // A pass under way chose its rows already: the one asked for here runs after it.
    await this.sync(userId);
    if ((await refusedVersion(this.bridge, this.db, userId, change)) !== null) return "refused";
    return (await isSynced(this.bridge, this.db, userId, change)) ? "sent" : "queued";
  }

  async dropRefused(userId: string, change: RefusedRef): Promise<void> {
    const rev = await refusedVersion(this.bridge, this.db, userId, change);
    if (rev !== null) await takeCloudVersion(this, userId, change.table, change.key, rev);
    await forgetRefusal(this.bridge, this.db, userId, change);
  }

  async claimAccount(fromId: string, toId: string): Promise<void> {
    if (fromId === toId) return;
    for (const { name } of SYNCED_TABLES) {
      await this.write(`UPDATE ${name} SET user_id=?, synced=0 WHERE user_id=?`, [toId, fromId]);
    }
    await new LinkStore(this.bridge, this.db).claim(fromId, toId);
  }

  /** Every row with sealed fields (contacts and tags) goes out again with the next push. */
  async resetSynced(userId: string): Promise<void> {
    for (const { name } of SEALED_TABLES) await this.write(`UPDATE ${name} SET synced=0 WHERE user_id=?`, [userId]);
  }

  /** Tables with sealed fields pulled from the beginning again, if sealed rows were passed over while locked. */
  async refetchSealed(): Promise<boolean> {
    if ((await this.cursor(SKIPPED_SEALED_KEY)) !== "1") return false;
    for (const { name } of SEALED_TABLES) await this.setCursor(pullCursorKey(name), "");
    await this.setCursor(SKIPPED_SEALED_KEY, "");
    return true;
  }

  // ---- sync ----

  ensureSealing(userId: string): Promise<boolean> {
    return this.e2ee.ensure(userId);
  }

  sealing(): { on: boolean; key: CryptoKey | null } {
    return { on: this.e2ee.on, key: this.e2ee.key };
  }

  /**
   * One pass; false at once in local mode. Asked for while a pass runs, it is not lost: one more
   * pass runs when the current one ends, shared by everyone who asked meanwhile, since what they
   * asked for (rows just claimed or written) may have come after the running pass read its rows.
   * Raises the pass's failure.
   */
  sync(userId: string): Promise<boolean> {
    if (this.mode === "local") return Promise.resolve(false);
    if (this.running) {
      this.next ??= this.running
        .catch(() => false)
        .then(() => {
          this.next = null;
          return this.sync(userId);
        });
      return this.next;
    }
    const pass = this.ownSyncState(userId)
      .then(() => runPass(this, userId))
      .finally(() => {
        if (this.running === pass) this.running = null;
      });
    this.running = pass;
    return pass;
  }

  /**
   * The pull cursors and the encryption state in `sync_meta` are one account's: when another account
   * syncs on this device they are set back, so it pulls its own rows from the start and is not held
   * to the last account's encryption. A device that never recorded whose they are pulls again.
   */
  private async ownSyncState(userId: string): Promise<void> {
    const owner = await this.cursor(SYNC_OWNER_KEY);
    if (owner === userId) return;
    for (const { name } of SYNCED_TABLES) await this.setCursor(pullCursorKey(name), "");
    await this.setCursor(SKIPPED_SEALED_KEY, "");
    if (owner !== "") {
      for (const key of E2EEState.STORED_KEYS) await this.setCursor(key, "");
      this.e2ee.reset();
    }
    await this.setCursor(SYNC_OWNER_KEY, userId);
  }

  bgSync(userId: string): void {
    this.sync(userId).catch((e) => console.warn("[sync] 后台同步失败:", e));
  }

  async load(userId: string): Promise<Dataset> {
    this._lastErr = null;
    try {
      // With a pass under way the rows are read once it ends; the pass asked for here runs after
      // it in the background, so the workspace does not wait for two passes.
      const running = this.mode === "cloud" ? this.running : null;
      if (running) {
        this.bgSync(userId);
        await running.catch(() => undefined);
      } else await this.sync(userId);
    } catch (e) {
      this._lastErr = errorMessage(e);
      console.warn("[sync] load 时同步失败(离线可用):", e);
    }
    return this.readLocal(userId);
  }

  lastSyncError(): string | null {
    return this._lastErr;
  }

  getSyncMode(): SyncMode {
    return this.mode;
  }

  async setSyncMode(userId: string, mode: SyncMode): Promise<void> {
    this.mode = mode;
    await this.setCursor("sync_mode", mode);
    if (mode !== "cloud") return;
    try {
      await this.sync(userId);
    } catch (e) {
      console.warn("[sync] 切云端后同步失败:", e);
    }
  }

  syncNow(userId: string): Promise<boolean> {
    return this.sync(userId);
  }

  subscribe(userId: string, onChange: () => void): () => void {
    const timer = setInterval(() => {
      this.sync(userId).then(
        (pulled) => {
          if (pulled) onChange();
        },
        () => {},
      );
    }, SYNC_INTERVAL_MS);
    return () => clearInterval(timer);
  }

  // ---- encryption ----

  getE2EE(): E2EEStatus {
    return this.e2ee.status();
  }

  dismissE2EEChange(): Promise<void> {
    return this.e2ee.dismissChanged();
  }

  async keepsDataOnDevice(userId: string): Promise<boolean> {
    return this.mode === "local" || (await this.e2ee.isOn(userId));
  }

  enableE2EE(userId: string, passphrase: string): Promise<void> {
    return this.e2ee.enable(userId, passphrase);
  }

  unlockE2EE(userId: string, passphrase: string): Promise<void> {
    return this.e2ee.unlock(userId, passphrase);
  }

  disableE2EE(userId: string): Promise<void> {
    return this.e2ee.disable(userId);
  }
}
