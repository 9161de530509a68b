// Reading and writing many rows of the cloud tables at once: whole tables a page at a time, and the
// batch writes of an import or a restored backup. Each write is one request, which the cloud
// applies as one statement: all of it lands or none.
import type { SupabaseClient } from "@supabase/supabase-js";

import type { AllRows } from "./dataSource";
import { MERGE_FIELDS } from "./batchSql";
import type { Contact, ContactPatch } from "./records";
import {
  columnsOf,
  CONTACTS,
  countsByList,
  ENVELOPE,
  referencedFirst,
  sealedFields,
  SYNCED_TABLES,
  type ListName,
  type RowOf,
  type TableDef,
} from "./tables";
import { withSafeColours } from "./tagColor";

/** Rows per read: a hosted cloud answers at most 1,000 rows to one request. */
export const PAGE = 1000;
/** Keys per "in" filter, so that a request's address stays short (a few hundred ids are ~8 KB). */
const KEYS_PER_READ = 200;

type Row = Record<string, unknown>;
type Answer = PromiseLike<{ data: unknown; error: { message: string } | null }>;

function raise(error: { message: string } | null): void {
  if (error) throw new Error(error.message);
}

/**
 * Every row a query gives, a page at a time; `page(from, to)` must order by a unique key. A page
 * may come back shorter than asked for when the project caps reads lower than 1,000 rows, so only
 * an empty page ends the reading: a backup must never miss rows.
 */
export async function selectAll<T>(page: (from: number, to: number) => Answer): Promise<T[]> {
  const out: T[] = [];
  for (;;) {
    const { data, error } = await page(out.length, out.length + PAGE - 1);
    raise(error);
    const rows = (data ?? []) as T[];
    if (rows.length === 0) return out;
    out.push(...rows);
  }
}

/** A row with only the table's own columns, owned by `userId`: nothing else a file holds goes out. */
export function pickColumns(row: object, columns: readonly string[], userId: string): Row {
  const r = row as Row;
  return Object.fromEntries(columns.map((c) => [c, c === "user_id" ? userId : (r[c] ?? null)]));
}

/** The merge fields after a merge: what the patch names replaces, the rest stays. */
export function mergedFields(current: Row, patch: ContactPatch): Row {
  return Object.fromEntries(MERGE_FIELDS.map((f) => [f, patch[f] ?? current[f] ?? null]));
}

/**
 * The rows of a backup to write: those missing in the cloud and those newer than the cloud's. A key
 * the file holds twice goes once, as its newest row (one write cannot touch a row twice).
 */
export function rowsToRestore(rows: readonly Row[], key: string, cloudUpdated: Map<string, string | null>): Row[] {
  const newest = new Map<string, Row>();
  for (const r of rows) {
    const seen = newest.get(String(r[key]));
    if (!seen || String(r.updated_at) > String(seen.updated_at)) newest.set(String(r[key]), r);
  }
  return [...newest].flatMap(([id, r]) => {
    const theirs = cloudUpdated.get(id);
    return !cloudUpdated.has(id) || !theirs || String(r.updated_at) > theirs ? [r] : [];
  });
}

function chunks<T>(list: readonly T[], size: number): T[][] {
  const out: T[][] = [];
  for (let i = 0; i < list.length; i += size) out.push(list.slice(i, i + size));
  return out;
}

export class CloudRows {
  constructor(private readonly client: SupabaseClient) {}

  /**
   * The user's live rows of a table, with only its own columns; `sealed` adds the envelope, so
   * that a reader can tell a sealed row.
   */
  live<T extends TableDef>(t: T, userId: string, sealed = false): Promise<RowOf<T>[]> {
    const columns = [...columnsOf(t), ...(sealed && sealedFields(t).length > 0 ? [ENVELOPE] : [])];
    return selectAll<RowOf<T>>((from, to) =>
      this.client
        .from(t.name)
        .select(columns.join(","))
        .eq("user_id", userId)
        .is("deleted_at", null)
        .order(t.key)
        .range(from, to),
    );
  }

  async allRows(userId: string): Promise<AllRows> {
    const lists = await Promise.all(SYNCED_TABLES.map((t) => this.live(t, userId)));
    return Object.fromEntries(SYNCED_TABLES.map((t, i) => [t.list, lists[i]])) as unknown as AllRows;
  }

  async createContacts(userId: string, contacts: readonly Contact[]): Promise<void> {
    if (contacts.length === 0) return;
    const rows = contacts.map((c) => pickColumns(c, columnsOf(CONTACTS), userId));
    const { error } = await this.client.from("contacts").insert(rows);
    raise(error);
  }

  /**
   * Tags many contacts (or none). The ids go a few hundred to a request, which keeps each
   * request's address short; a failure part-way leaves the earlier parts tagged, and doing it
   * again finishes the rest.
   */
  async assignCategory(userId: string, ids: readonly string[], categoryId: string | null, now: string) {
    for (const part of chunks(ids, KEYS_PER_READ)) {
      const { error } = await this.client
        .from("contacts")
        .update({ category_id: categoryId, updated_at: now })
        .in("id", part)
        .eq("user_id", userId);
      raise(error);
    }
  }

  /** The named columns of the user's rows whose keys are among `keys`. */
  private async byKeys(table: string, key: string, columns: string[], userId: string, keys: string[]) {
    const found: Row[] = [];
    for (const part of chunks(keys, KEYS_PER_READ)) {
      const { data, error } = await this.client
        .from(table)
        .select(columns.join(","))
        .eq("user_id", userId)
        .in(key, part);
      raise(error);
      found.push(...((data ?? []) as unknown as Row[]));
    }
    return found;
  }

  /** Fills the named fields of many contacts in one write; contacts no longer in the cloud are left out. */
  async mergeContacts(userId: string, merges: readonly { id: string; patch: ContactPatch }[], now: string) {
    if (merges.length === 0) return;
    const ids = merges.map((m) => m.id);
    const current = new Map(
      (await this.byKeys("contacts", "id", ["id", ...MERGE_FIELDS], userId, ids)).map((r) => [String(r.id), r]),
    );
    const rows = merges
      .filter((m) => current.has(m.id))
      .map((m) => ({ id: m.id, user_id: userId, ...mergedFields(current.get(m.id)!, m.patch), updated_at: now }));
    if (rows.length === 0) return;
    const { error } = await this.client.from("contacts").upsert(rows, { onConflict: "id" });
    raise(error);
  }

  /** Adds a backup's missing rows and writes its newer ones; answers how many of each it wrote. */
  async restoreRows(userId: string, backup: AllRows): Promise<Record<ListName, number>> {
    const written = countsByList();
    for (const t of referencedFirst()) {
      const { name: table, key } = t;
      for (const part of chunks(backup[t.list] as readonly object[], PAGE / 2)) {
        const rows = part.map((r) => pickColumns(withSafeColours(t, r), columnsOf(t), userId));
        const keys = rows.map((r) => String(r[key]));
        const cloud = await this.byKeys(table, key, [key, "updated_at"], userId, keys);
        const updated = new Map(cloud.map((r) => [String(r[key]), (r.updated_at as string | null) ?? null]));
        const chosen = rowsToRestore(rows, key, updated);
        if (chosen.length === 0) continue;
        const { error } = await this.client.from(table).upsert(chosen, { onConflict: t.cloudKey.join(",") });
        raise(error);
        written[t.list] += chosen.length;
      }
    }
    return written;
  }
}
