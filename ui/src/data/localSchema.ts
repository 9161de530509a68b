// The local database's tables. Run at every start: IF NOT EXISTS keeps existing files as they are.

import { sqlDefault, sqlType, SYNCED_TABLES, type SyncedTable, type TableDef } from "./tables";

export const LOCAL_DB = "sqlite:kithra.db";

/** A synchronised table as the device keeps it: the described columns and the local change flag. */
export function createTableStatement(t: TableDef): string {
  const columns = Object.entries(t.columns).map(([name, c]) => {
    const key = name === t.key ? " PRIMARY KEY" : "";
    const def = c.default === undefined ? "" : ` DEFAULT ${sqlDefault(c.default)}`;
    return `  ${name} ${sqlType(c)}${key}${def}`;
  });
  return `CREATE TABLE IF NOT EXISTS ${t.name} (\n${[...columns, "  synced INTEGER DEFAULT 0"].join(",\n")}\n)`;
}

/** The device's own tables: settings and cursors, refused changes, the address-book link. */
const LOCAL_TABLES = `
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

export const LOCAL_SCHEMA = [...SYNCED_TABLES.map(createTableStatement), LOCAL_TABLES].join(";\n");

export function schemaStatements(): string[] {
  return LOCAL_SCHEMA.split(";")
    .map((s) => s.trim())
    .filter((s) => s.length > 0);
}

export type { SyncedTable };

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
