// The local data source: every read from the local SQLite tables, every write to them first.
// Sync and encryption build on the store operations here.
import type { SqlBridge } from "./bridge";
import type { DataSource, SyncMode } from "./dataSource";
import { LOCAL_DB, schemaStatements } from "./localSchema";
import {
  CATEGORY_COLUMNS,
  CONTACT_COLUMNS,
  patchEntries,
  nowIso,
  type Category,
  type CategoryPatch,
  type Contact,
  type ContactPatch,
  type Dataset,
  type NewCategory,
  type NewContact,
  type ReminderSetting,
} from "./records";

const SELECT_CONTACTS =
  "SELECT id,user_id,name,role,company,industry,city,phone,email,notes,resource_tags,met_at,birthday,preferences," +
  "strength,last_contact_at,interaction_count,category_id,is_demo,created_at,updated_at,deleted_at FROM contacts " +
  "WHERE user_id=? AND deleted_at IS NULL ORDER BY strength DESC";
const SELECT_CATEGORIES =
  "SELECT id,user_id,name,color,sort,preset_key,created_at,updated_at,deleted_at FROM rel_categories " +
  "WHERE user_id=? AND deleted_at IS NULL ORDER BY sort ASC";
const SELECT_REMINDERS =
  "SELECT contact_id,frequency_days,enabled FROM reminders WHERE user_id=? AND deleted_at IS NULL AND enabled=1";

/** Builds "a=?,b=?,updated_at=?,synced=0" and its values from a checked patch. */
function assignments(entries: [string, unknown][], now: string): { sql: string; values: unknown[] } {
  const parts = entries.map(([key]) => `${key}=?`);
  parts.push("updated_at=?", "synced=0");
  return { sql: parts.join(","), values: [...entries.map(([, v]) => v), now] };
}

export function remindersMap(rows: { contact_id: string; frequency_days: number; enabled: number }[]) {
  const map: Dataset["reminders"] = {};
  for (const r of rows) map[r.contact_id] = { frequency_days: r.frequency_days, enabled: r.enabled };
  return map;
}

export class LocalDataSource implements DataSource {
  readonly supportsLocalSync = true as const;
  db = "";
  mode: SyncMode = "cloud";
  /** Starts a background sync after each write without waiting for it; set by the sync engine. */
  bgSync: (userId: string) => void = () => {};

  constructor(readonly bridge: SqlBridge) {}

  async init(): Promise<void> {
    this.db = await this.bridge.load(LOCAL_DB);
    for (const statement of schemaStatements()) await this.bridge.execute(this.db, statement, []);
    this.mode = (await this.cursor("sync_mode")) === "local" ? "local" : "cloud";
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

  async readLocal(userId: string): Promise<Dataset> {
    const contacts = await this.bridge.select<Contact>(this.db, SELECT_CONTACTS, [userId]);
    const categories = await this.bridge.select<Category>(this.db, SELECT_CATEGORIES, [userId]);
    const reminders = await this.bridge.select<{ contact_id: string; frequency_days: number; enabled: number }>(
      this.db,
      SELECT_REMINDERS,
      [userId],
    );
    return { contacts, categories, reminders: remindersMap(reminders) };
  }

  async load(userId: string): Promise<Dataset> {
    return this.readLocal(userId);
  }

  async createContact(userId: string, c: NewContact): Promise<void> {
    const now = nowIso();
    await this.bridge.execute(
      this.db,
      "INSERT INTO contacts (id,user_id,name,company,role,phone,strength,interaction_count,is_demo,created_at,updated_at,synced) " +
        "VALUES (?,?,?,?,?,?,50,0,0,?,?,0)",
      [c.id, userId, c.name, c.company ?? "", c.role ?? "", c.phone ?? "", now, now],
    );
    this.bgSync(userId);
  }

  async writeContact(userId: string, id: string, patch: ContactPatch): Promise<void> {
    const entries = patchEntries(patch, CONTACT_COLUMNS, "contacts");
    const set = assignments(entries, nowIso());
    await this.bridge.execute(this.db, `UPDATE contacts SET ${set.sql} WHERE id=? AND user_id=?`, [
      ...set.values,
      id,
      userId,
    ]);
  }

  async updateContact(userId: string, id: string, patch: ContactPatch): Promise<void> {
    await this.writeContact(userId, id, patch);
    this.bgSync(userId);
  }

  async bulkAssignCategory(userId: string, ids: string[], categoryId: string | null): Promise<void> {
    const now = nowIso();
    await this.bridge.execute(
      this.db,
      `UPDATE contacts SET category_id=?, updated_at=?, synced=0 WHERE user_id=? AND id IN (${ids.map(() => "?").join(",")})`,
      [categoryId, now, userId, ...ids],
    );
    this.bgSync(userId);
  }

  async createCategory(userId: string, c: NewCategory): Promise<void> {
    const now = nowIso();
    await this.bridge.execute(
      this.db,
      "INSERT INTO rel_categories (id,user_id,name,color,sort,preset_key,created_at,updated_at,synced) " +
        "VALUES (?,?,?,?,?,'',?,?,0)",
      [c.id, userId, c.name, c.color, c.sort, now, now],
    );
    this.bgSync(userId);
  }

  async updateCategory(userId: string, id: string, patch: CategoryPatch): Promise<void> {
    const entries = patchEntries(patch, CATEGORY_COLUMNS, "rel_categories");
    if (entries.length === 0) return;
    const set = assignments(entries, nowIso());
    await this.bridge.execute(this.db, `UPDATE rel_categories SET ${set.sql} WHERE id=? AND user_id=?`, [
      ...set.values,
      id,
      userId,
    ]);
    this.bgSync(userId);
  }

  async deleteCategory(userId: string, id: string): Promise<void> {
    const now = nowIso();
    await this.bridge.execute(
      this.db,
      "UPDATE rel_categories SET deleted_at=?, updated_at=?, synced=0 WHERE id=? AND user_id=?",
      [now, now, id, userId],
    );
    await this.bridge.execute(
      this.db,
      "UPDATE contacts SET category_id=NULL, updated_at=?, synced=0 WHERE category_id=? AND user_id=?",
      [now, id, userId],
    );
    this.bgSync(userId);
  }

  async setReminder(userId: string, contactId: string, r: ReminderSetting): Promise<void> {
    await this.bridge.execute(
      this.db,
      "INSERT INTO reminders (contact_id,user_id,frequency_days,enabled,updated_at,deleted_at,synced) " +
        "VALUES (?,?,?,?,?,NULL,0) ON CONFLICT(contact_id) DO UPDATE SET frequency_days=excluded.frequency_days, " +
        "enabled=excluded.enabled, updated_at=excluded.updated_at, deleted_at=NULL, synced=0",
      [contactId, userId, r.frequency_days, r.enabled, nowIso()],
    );
    this.bgSync(userId);
  }

  async pendingCount(userId: string): Promise<number> {
    let total = 0;
    for (const table of ["contacts", "rel_categories", "reminders"]) {
      const rows = await this.bridge.select<{ n: number }>(
        this.db,
        `SELECT COUNT(*) as n FROM ${table} WHERE user_id=? AND synced=0`,
        [userId],
      );
      total += rows[0]?.n ?? 0;
    }
    return total;
  }

  async claimAccount(fromId: string, toId: string): Promise<void> {
    if (fromId === toId) return;
    for (const table of ["contacts", "rel_categories", "reminders"]) {
      await this.bridge.execute(this.db, `UPDATE ${table} SET user_id=?, synced=0 WHERE user_id=?`, [toId, fromId]);
    }
  }

  getSyncMode(): SyncMode {
    return this.mode;
  }

  subscribe(): () => void {
    return () => {};
  }
}
