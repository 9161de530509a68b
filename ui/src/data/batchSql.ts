// SQL for writes of many rows at once. Each batch is one statement, so SQLite applies it whole or
// not at all. Column names come only from the fixed column lists; values always go as parameters.
import type { ContactPatch } from "./records";
import { columnsOf, CONTACTS, type TableDef } from "./tables";
import { withSafeColours } from "./tagColor";

export interface Statement {
  sql: string;
  values: unknown[];
}

type Row = Record<string, unknown>;

const placeholders = (n: number) => `(${Array.from({ length: n }, () => "?").join(",")})`;

/** Many new contacts, owned by `userId`, waiting for the next push. */
export function insertContacts(userId: string, contacts: readonly Row[]): Statement {
  const cols = columnsOf(CONTACTS);
  const values: unknown[] = [];
  for (const c of contacts) for (const col of cols) values.push(col === "user_id" ? userId : (c[col] ?? null));
  const rows = contacts.map(() => placeholders(cols.length + 1).replace(/\?\)$/, "0)")).join(",");
  return { sql: `INSERT INTO contacts (${cols.join(",")},synced) VALUES ${rows}`, values };
}

/** The merge fields: the contact fields an import fills in. */
export const MERGE_FIELDS = ["name", "company", "role", "phone", "email", "city", "birthday", "notes"] as const;

/**
 * Fills fields of many contacts at once; a field a patch does not name keeps its value. Each row's
 * values travel in a VALUES list joined to the table by id.
 */
export function mergeContacts(
  userId: string,
  merges: readonly { id: string; patch: ContactPatch }[],
  now: string,
): Statement {
  const cols = ["id", ...MERGE_FIELDS];
  const values: unknown[] = [];
  for (const m of merges) {
    values.push(m.id);
    for (const f of MERGE_FIELDS) values.push(m.patch[f] ?? null);
  }
  const list = merges.map(() => placeholders(cols.length)).join(",");
  const sets = MERGE_FIELDS.map((f) => `${f}=COALESCE(v.${f},contacts.${f})`).join(",");
  return {
    sql:
      `WITH v(${cols.join(",")}) AS (VALUES ${list}) ` +
      `UPDATE contacts SET ${sets},updated_at=?,synced=0 FROM v WHERE contacts.id=v.id AND contacts.user_id=?`,
    values: [...values, now, userId],
  };
}

/**
 * Rows from a backup: added where missing, and written over a local row only when the backup's
 * row is newer. They become the user's and wait for the next push.
 */
export function restoreRows(t: TableDef, userId: string, rows: readonly Row[]): Statement {
  const { name: table, key } = t;
  const columns = columnsOf(t);
  const values: unknown[] = [];
  for (const row of rows) {
    const r = withSafeColours(t, row);
    for (const col of columns) values.push(col === "user_id" ? userId : (r[col] ?? null));
  }
  const list = rows.map(() => placeholders(columns.length + 1).replace(/\?\)$/, "0)")).join(",");
  const sets = columns
    .filter((c) => c !== key && c !== "user_id")
    .map((c) => `${c}=excluded.${c}`)
    .join(",");
  return {
    sql:
      `INSERT INTO ${table} (${columns.join(",")},synced) VALUES ${list} ` +
      `ON CONFLICT(${key}) DO UPDATE SET ${sets},user_id=excluded.user_id,synced=0 ` +
      `WHERE excluded.updated_at > ${table}.updated_at AND ${table}.user_id = excluded.user_id`,
    values,
  };
}
