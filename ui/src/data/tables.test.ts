import { describe, expect, test } from "vitest";

import { createTableStatement } from "./localSchema";
import { referencedFirst, SYNCED_TABLES, tableDef, type SyncedTable, type TableDef } from "./tables";

const flat = (sql: string) => sql.replace(/\s+/g, " ").replace(/\( /g, "(").replace(/ \)/g, ")");

test.each([
  [
    "rel_categories",
    "CREATE TABLE IF NOT EXISTS rel_categories (id TEXT PRIMARY KEY, user_id TEXT, name TEXT, color TEXT, " +
      "sort INTEGER DEFAULT 0, preset_key TEXT DEFAULT '', created_at TEXT, updated_at TEXT, deleted_at TEXT, " +
      "synced INTEGER DEFAULT 0)",
  ],
  [
    "reminders",
    "CREATE TABLE IF NOT EXISTS reminders (contact_id TEXT PRIMARY KEY, user_id TEXT, frequency_days INTEGER DEFAULT 30, " +
      "enabled INTEGER DEFAULT 1, updated_at TEXT, deleted_at TEXT, synced INTEGER DEFAULT 0)",
  ],
] as const)("the device keeps %s as it always has", (name, sql) => {
  expect(flat(createTableStatement(tableDef(name)))).toBe(sql);
});

describe.each(SYNCED_TABLES.map((t) => [t.name, t as TableDef] as const))("%s", (_, t) => {
  const column = (name: string) => t.columns[name];

  test("names its rows by a fixed id that the cloud's key holds", () => {
    expect(column(t.key)).toMatchObject({ kind: "id", nullable: false, fixed: true });
    expect(t.cloudKey).toContain(t.key);
    expect(column("user_id")).toMatchObject({ kind: "owner", fixed: true });
    expect(column("updated_at")?.kind).toBe("updated");
    expect(column("deleted_at")?.kind).toBe("deleted");
  });

  test("seals only text that may be null, since the cloud keeps null in its place", () => {
    for (const field of t.sealed) expect(column(field)).toMatchObject({ kind: "text", nullable: true });
  });

  test("refers only to synchronised tables, and reads its Dataset by a flag only", () => {
    const names: string[] = SYNCED_TABLES.map((s) => s.name);
    for (const c of Object.values(t.columns)) if (c.references) expect(names).toContain(c.references);
    if (t.read.onlyOn) expect(column(t.read.onlyOn)?.kind).toBe("flag");
  });
});

test("a backup is restored with the tables that others refer to first", () => {
  const order = referencedFirst().map((t) => t.name);
  expect(order).toHaveLength(SYNCED_TABLES.length);
  for (const t of SYNCED_TABLES) {
    for (const c of Object.values(t.columns as TableDef["columns"])) {
      if (c.references && c.references !== t.name) {
        expect(order.indexOf(c.references as SyncedTable)).toBeLessThan(order.indexOf(t.name));
      }
    }
  }
});
