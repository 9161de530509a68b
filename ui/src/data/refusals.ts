// Changes the cloud refused. A refused row never holds back the others: it stays unsynchronised,
// its reason is kept in `sync_refused` with the version that was refused, and passes leave it out
// until it changes, the user sends it again, or the user drops the change. A row refused because
// another account already holds its id is given a fresh id here instead, and goes again.
import type { SqlBridge } from "./bridge";
import { REV } from "./localSchema";
import { newId } from "./records";
import { referencesTo, SYNCED_TABLES, tableDef, type SyncedTable, type TableDef } from "./tables";

/** One refused change as the sync settings panel lists it. */
export interface RefusedChange {
  table: SyncedTable;
  /** The row's id; for a reminder, its contact's id. */
  key: string;
  /** The contact's or tag's name, where it has one. */
  label: string | null;
  /** The cloud's own words. */
  reason: string;
  refused_at: string;
}

/** Which change an action is about. */
export type RefusedRef = Pick<RefusedChange, "table" | "key">;

/** What became of a change sent again: the cloud took it, refused it again, or it still waits. */
export type RetryOutcome = "sent" | "refused" | "queued";

/** What the cloud answered to a write it did not take. */
export interface CloudRefusal {
  message: string;
  code?: string;
  status: number;
}

/**
 * Whether a refusal is about the rows sent rather than the request as a whole: a value a column
 * cannot take (22…), a broken constraint (23…), a row that row-level security keeps out (an id
 * that another account holds), or a body too large to take at once. Such a refusal is narrowed
 * down to its rows; any other (the network, the session, a missing grant, the server) ends the pass
 * as before, and the rows wait for a later one.
 */
export function refusesRows(e: CloudRefusal): boolean {
  if (e.status === 413) return true;
  const code = e.code ?? "";
  if (/^(22|23)/.test(code)) return true;
  return code === "42501" && /row-level security/i.test(e.message);
}

/** Whether a row's refusal may mean that another account holds its id. */
export const mayBeHeldElsewhere = (e: CloudRefusal) => e.code === "42501";

/** The refusals on record for a user: table → key → the version refused. */
export type RefusedVersions = Map<string, Map<string, number>>;

export async function refusedVersions(bridge: SqlBridge, db: string, userId: string): Promise<RefusedVersions> {
  const rows = await bridge.select<{ tbl: string; row_key: string; rev: number }>(
    db,
    "SELECT tbl, row_key, rev FROM sync_refused WHERE user_id=?",
    [userId],
  );
  const out: RefusedVersions = new Map();
  for (const r of rows) {
    if (!out.has(r.tbl)) out.set(r.tbl, new Map());
    out.get(r.tbl)!.set(r.row_key, r.rev);
  }
  return out;
}

export async function recordRefusal(
  bridge: SqlBridge,
  db: string,
  userId: string,
  table: SyncedTable,
  key: string,
  rev: unknown,
  reason: string,
): Promise<void> {
  await bridge.execute(
    db,
    "INSERT INTO sync_refused (tbl,row_key,user_id,rev,reason,refused_at) VALUES (?,?,?,?,?,?) " +
      "ON CONFLICT(tbl,row_key) DO UPDATE SET user_id=excluded.user_id, rev=excluded.rev, " +
      "reason=excluded.reason, refused_at=excluded.refused_at",
    [table, key, userId, rev, reason, new Date().toISOString()],
  );
}

/** Forgets the refusals of rows the cloud has now taken. */
export async function clearRefusals(bridge: SqlBridge, db: string, table: SyncedTable, keys: string[]) {
  if (keys.length === 0) return;
  await bridge.execute(db, `DELETE FROM sync_refused WHERE tbl=? AND row_key IN (${keys.map(() => "?").join(",")})`, [
    table,
    ...keys,
  ]);
}

/**
 * Gives a row a fresh id on this device, in one transaction with everything that refers to it (a
 * contact's reminder, a tag's contacts). All of them go out again.
 */
export async function giveFreshId(
  bridge: SqlBridge,
  db: string,
  userId: string,
  table: SyncedTable,
  id: string,
): Promise<string> {
  const fresh = newId();
  const follow = referencesTo(table)
    .map((r) => `UPDATE ${r.table} SET ${r.column}=?2, synced=0 WHERE ${r.column}=?1 AND user_id=?3; `)
    .join("");
  await bridge.execute(
    db,
    "BEGIN IMMEDIATE; " +
      `UPDATE ${table} SET ${tableDef(table).key}=?2, synced=0 WHERE ${tableDef(table).key}=?1 AND user_id=?3; ` +
      follow +
      "DELETE FROM sync_refused WHERE tbl=?4 AND row_key=?1; COMMIT",
    [id, fresh, userId, table],
  );
  return fresh;
}

/** How a refused row is named to the user: its own label, or that of the row its key names. */
function labelSql(t: TableDef): string {
  if (t.label) return `x.${t.label}`;
  for (const [column, c] of Object.entries(t.columns)) {
    const target = c.references ? tableDef(c.references as SyncedTable) : null;
    if (target && "label" in target)
      return `(SELECT ${target.label} FROM ${target.name} WHERE ${target.key}=x.${column})`;
  }
  return "NULL";
}

/** The refusals still holding a row back: those whose row is unchanged since and still unsent. */
export async function listRefused(bridge: SqlBridge, db: string, userId: string): Promise<RefusedChange[]> {
  const held = (t: TableDef) =>
    `SELECT '${t.name}' AS "table", x.${t.key} AS "key", ${labelSql(t)} AS label, r.reason, r.refused_at ` +
    `FROM sync_refused r JOIN ${t.name} x ON r.tbl='${t.name}' AND x.${t.key}=r.row_key AND x.${REV}=r.rev ` +
    `AND x.synced=0 WHERE r.user_id=?1`;
  return bridge.select<RefusedChange>(db, SYNCED_TABLES.map(held).join(" UNION ALL ") + " ORDER BY refused_at", [
    userId,
  ]);
}

/** The version of a row that a refusal holds back, or null when there is none (any longer). */
export async function refusedVersion(
  bridge: SqlBridge,
  db: string,
  userId: string,
  { table, key }: RefusedRef,
): Promise<number | null> {
  const rows = await bridge.select<{ rev: number }>(
    db,
    "SELECT rev FROM sync_refused WHERE tbl=? AND row_key=? AND user_id=?",
    [table, key, userId],
  );
  return rows[0]?.rev ?? null;
}

export async function forgetRefusal(bridge: SqlBridge, db: string, userId: string, { table, key }: RefusedRef) {
  await bridge.execute(db, "DELETE FROM sync_refused WHERE tbl=? AND row_key=? AND user_id=?", [table, key, userId]);
}

/** Whether a row is synchronised now; a row that is gone counts as sent. */
export async function isSynced(bridge: SqlBridge, db: string, userId: string, { table, key }: RefusedRef) {
  const rows = await bridge.select<{ synced: number }>(
    db,
    `SELECT synced FROM ${table} WHERE ${tableDef(table).key}=? AND user_id=?`,
    [key, userId],
  );
  return rows.every((r) => r.synced === 1);
}
