// What a device holds against what the cloud holds, table by table and field by field.
import { columnsOf, SYNCED_TABLES } from "../../src/data/tables";
import { cloudSql, type CloudAccess } from "./cloudHarness";
import type { Device } from "./devices";

const TABLES = SYNCED_TABLES.map((t) => [t.name, columnsOf(t), t.key] as const);

export type Snapshot = Record<string, Record<string, unknown>[]>;

export async function deviceSnapshot(d: Device, userId: string): Promise<Snapshot> {
  const out: Snapshot = {};
  for (const [table, columns, key] of TABLES) {
    out[table] = await d.sql(`SELECT ${columns.join(",")} FROM ${table} WHERE user_id=? ORDER BY ${key}`, [userId]);
  }
  return out;
}

/** The cloud's rows with their sealed fields as a device would read them: the test knows no key. */
export async function cloudSnapshot(cloud: CloudAccess, userId: string): Promise<Snapshot> {
  const out: Snapshot = {};
  for (const [table, columns, key] of TABLES) {
    out[table] = await cloudSql(
      cloud,
      `SELECT ${columns.join(",")} FROM public.${table} WHERE user_id=$1 ORDER BY ${key} COLLATE "C"`,
      [userId],
    );
  }
  return out;
}
