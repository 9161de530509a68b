// The local database's tables. Run at every start: IF NOT EXISTS keeps existing files as they are.

export const LOCAL_DB = "sqlite:kithra.db";

export const LOCAL_SCHEMA = `
CREATE TABLE IF NOT EXISTS contacts (
  id TEXT PRIMARY KEY,
  user_id TEXT,
  name TEXT,
  role TEXT,
  company TEXT,
  industry TEXT,
  city TEXT,
  phone TEXT,
  email TEXT,
  notes TEXT,
  resource_tags TEXT,
  met_at TEXT,
  birthday TEXT,
  preferences TEXT,
  strength INTEGER DEFAULT 50,
  last_contact_at TEXT,
  interaction_count INTEGER DEFAULT 0,
  category_id TEXT,
  is_demo INTEGER DEFAULT 0,
  created_at TEXT,
  updated_at TEXT,
  deleted_at TEXT,
  synced INTEGER DEFAULT 0
);
CREATE TABLE IF NOT EXISTS rel_categories (
  id TEXT PRIMARY KEY,
  user_id TEXT,
  name TEXT,
  color TEXT,
  sort INTEGER DEFAULT 0,
  preset_key TEXT DEFAULT '',
  created_at TEXT,
  updated_at TEXT,
  deleted_at TEXT,
  synced INTEGER DEFAULT 0
);
CREATE TABLE IF NOT EXISTS reminders (
  contact_id TEXT PRIMARY KEY,
  user_id TEXT,
  frequency_days INTEGER DEFAULT 30,
  enabled INTEGER DEFAULT 1,
  updated_at TEXT,
  deleted_at TEXT,
  synced INTEGER DEFAULT 0
);
CREATE TABLE IF NOT EXISTS sync_meta ( key TEXT PRIMARY KEY, value TEXT );
CREATE TABLE IF NOT EXISTS sync_refused (
  tbl TEXT NOT NULL,
  row_key TEXT NOT NULL,
  user_id TEXT,
  rev INTEGER,
  reason TEXT,
  refused_at TEXT,
  PRIMARY KEY (tbl, row_key)
);
CREATE TABLE IF NOT EXISTS carddav_account (
  user_id TEXT PRIMARY KEY,
  server TEXT NOT NULL,
  username TEXT NOT NULL,
  book TEXT NOT NULL,
  version TEXT NOT NULL,
  sync_token TEXT,
  skipped TEXT
);
CREATE TABLE IF NOT EXISTS carddav_links (
  user_id TEXT NOT NULL,
  contact_id TEXT NOT NULL,
  href TEXT NOT NULL,
  etag TEXT NOT NULL,
  card TEXT NOT NULL,
  fields TEXT NOT NULL,
  PRIMARY KEY (user_id, contact_id)
)
`;

export function schemaStatements(): string[] {
  return LOCAL_SCHEMA.split(";")
    .map((s) => s.trim())
    .filter((s) => s.length > 0);
}

/** The synchronised tables and the column that names a row. */
export const SYNCED_TABLES = [
  { table: "contacts", key: "id" },
  { table: "rel_categories", key: "id" },
  { table: "reminders", key: "contact_id" },
] as const;

export type SyncedTable = (typeof SYNCED_TABLES)[number]["table"];

/**
 * Each synchronised row's change counter. A push marks a row synchronised only while its counter
 * still holds the value the push read, in the same statement, so a write made meanwhile by any
 * process on this file (a second window is a second process) keeps the row unsynchronised.
 */
export const REV = "rev";

/**
 * Gives a table its counter where it has none: files made before the counter existed, and new
 * ones, whose tables are created as they always were, so that both take the same path.
 */
export function revColumnStatement(table: SyncedTable): string {
  return `ALTER TABLE ${table} ADD COLUMN ${REV} INTEGER NOT NULL DEFAULT 0`;
}

/**
 * The counter moves with every update of a row but one: marking an unsynchronised row
 * synchronised. So it moves on every local change and every reset of the flag (both leave the row
 * unsynchronised) and on every pulled version stored over a synchronised row, whoever writes it.
 * Kept in the file itself so that every writer, of any version, moves it. The trigger's own update
 * changes the counter, so it never sets the trigger off again.
 */
export function revTriggerStatement(table: SyncedTable): string {
  return (
    `CREATE TRIGGER IF NOT EXISTS ${table}_rev AFTER UPDATE ON ${table} ` +
    `WHEN NEW.${REV} = OLD.${REV} AND (NEW.synced = 0 OR OLD.synced = 1) ` +
    `BEGIN UPDATE ${table} SET ${REV} = ${REV} + 1 WHERE rowid = NEW.rowid; END`
  );
}
