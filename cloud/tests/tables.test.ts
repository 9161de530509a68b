// The cloud's synchronised tables against the interface's descriptions of them: the same tables,
// the same columns with compatible types and defaults, the same keys, and every piece of the
// per-table setup in place. The local server's own table list is held to them too.
import { afterAll, describe, expect, it } from "vitest";
import pg from "pg";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { knownMigrations, MIGRATIONS_DIR } from "../server/db.ts";
import { TABLES } from "../server/schema.ts";
import {
  cloudColumnsOf,
  ENVELOPE,
  PULL_ORDER,
  sqlDefault,
  sqlType,
  SYNCED_TABLES,
  type TableDef,
} from "../../ui/src/data/tables.ts";
import { cloud } from "./helpers.ts";

const db = new pg.Pool({
  host: "127.0.0.1",
  port: cloud.pgPort,
  user: "postgres",
  password: cloud.pgPassword,
  database: "postgres",
  max: 2,
});
afterAll(() => db.end());

type Q = Pick<pg.PoolClient, "query">;
const rows = async <T extends pg.QueryResultRow>(q: Q, sql: string, values: unknown[] = []) =>
  (await q.query<T>(sql, values)).rows;

/** The column's type in the cloud: what the description says, and the cloud's own columns. */
function cloudType(t: TableDef, column: string): string {
  if (column === PULL_ORDER) return "bigint";
  if (column === ENVELOPE) return "text";
  return sqlType(t.columns[column]) === "INTEGER" ? "integer" : "text";
}

/** Everything the per-table setup makes, as the catalogue shows it. */
async function setupOf(q: Q, table: string) {
  const rel = `public.${table}`;
  return {
    access: await rows(q, "select relrowsecurity, relacl::text from pg_class where oid = $1::regclass", [rel]),
    policies: await rows(
      q,
      "select policyname, cmd, roles::text, qual, with_check from pg_policies where schemaname = 'public' and tablename = $1 order by 1",
      [table],
    ),
    triggers: await rows(
      q,
      "select tgname, pg_get_triggerdef(oid) as def from pg_trigger where tgrelid = $1::regclass and not tgisinternal order by 1",
      [rel],
    ),
    indexes: await rows(
      q,
      "select indexname, indexdef from pg_indexes where schemaname = 'public' and tablename = $1 order by 1",
      [table],
    ),
  };
}

it("the cloud has exactly the described tables with a change number", async () => {
  const found = await rows<{ table_name: string }>(
    db,
    "select table_name from information_schema.columns where table_schema = 'public' and column_name = $1 order by 1",
    [PULL_ORDER],
  );
  expect(found.map((r) => r.table_name)).toEqual(SYNCED_TABLES.map((t) => t.name).sort());
});

describe.each(SYNCED_TABLES.map((t) => [t.name, t] as const))("%s", (name, t: TableDef) => {
  it("has the described columns, types and defaults, and the described key", async () => {
    const columns = await rows<{ column_name: string; data_type: string; column_default: string | null }>(
      db,
      "select column_name, data_type, column_default from information_schema.columns " +
        "where table_schema = 'public' and table_name = $1 order by column_name",
      [name],
    );
    const expected = cloudColumnsOf(t)
      .sort()
      .map((c) => {
        const def = t.columns[c]?.default;
        return {
          column_name: c,
          data_type: cloudType(t, c),
          column_default:
            def === undefined ? null : typeof def === "string" ? `${sqlDefault(def)}::text` : sqlDefault(def),
        };
      });
    expect(columns).toEqual(expected);
    const key = await rows<{ column: string }>(
      db,
      "select a.attname as column from pg_index i join pg_attribute a on a.attrelid = i.indrelid and a.attnum = any(i.indkey) " +
        "where i.indrelid = $1::regclass and i.indisprimary order by 1",
      [`public.${name}`],
    );
    expect(key.map((k) => k.column)).toEqual([...t.cloudKey].sort());
  });

  it("lets each signed-in user reach only their own rows, and anonymous callers none", async () => {
    const { access, policies } = await setupOf(db, name);
    expect(access[0].relrowsecurity).toBe(true);
    expect(access[0].relacl).toMatch(/authenticated=arwd\//);
    expect(access[0].relacl).not.toMatch(/anon=/);
    expect(policies.map((p) => [p.policyname, p.cmd, p.roles])).toEqual(
      ["delete", "insert", "select", "update"].map((cmd) => [`own rows: ${cmd}`, cmd.toUpperCase(), "{authenticated}"]),
    );
    for (const p of policies) {
      for (const rule of [p.qual, p.with_check].filter((r) => r !== null)) {
        expect(rule).toBe("(user_id = (( SELECT auth.uid() AS uid))::text)");
      }
    }
  });

  it("numbers every change, feeds changes by key, and indexes the pulls", async () => {
    const { triggers, indexes } = await setupOf(db, name);
    expect(triggers.map((r) => r.tgname)).toEqual([
      "notify_delete",
      "notify_insert",
      "notify_update",
      "stamp_sync_seq",
    ]);
    for (const r of triggers.filter((r) => r.tgname.startsWith("notify_"))) {
      expect(r.def).toContain(`notify_row_changes('${t.key}')`);
    }
    const defs = indexes.map((i) => i.indexdef.replace(/^.* USING btree /, ""));
    expect(defs).toEqual(expect.arrayContaining(["(user_id, updated_at)", `(user_id, ${PULL_ORDER})`]));
  });

  it("is served by the local server with the same columns, types and key", () => {
    const served = TABLES[name];
    const types = { text: "text", int4: "integer", int8: "bigint" } as const;
    expect(Object.fromEntries(Object.entries(served.columns).map(([c, type]) => [c, types[type]]))).toEqual(
      Object.fromEntries(cloudColumnsOf(t).map((c) => [c, cloudType(t, c)])),
    );
    expect([...served.primaryKey].sort()).toEqual([...t.cloudKey].sort());
  });
});

describe("the per-table setup", () => {
  /** Runs `body` in a transaction that is rolled back, so the shared cloud stays as it was. */
  async function rolledBack(body: (q: pg.PoolClient) => Promise<void>) {
    const q = await db.connect();
    try {
      await q.query("begin");
      await body(q);
    } finally {
      await q.query("rollback");
      q.release();
    }
  }
  const setUp = (q: Q, t: TableDef) =>
    q.query("select public.setup_synced_table($1, $2, $3)", [t.name, t.key, t.watched]);

  it("run again on a table that has it leaves the table exactly as it was", async () => {
    await rolledBack(async (q) => {
      for (const t of SYNCED_TABLES) {
        const before = await setupOf(q, t.name);
        await setUp(q, t);
        expect(await setupOf(q, t.name)).toEqual(before);
      }
    });
  });

  it("puts the watched tables, and only those, into a hosted project's realtime publication", async () => {
    await rolledBack(async (q) => {
      await q.query("create publication supabase_realtime");
      for (const t of SYNCED_TABLES) await setUp(q, t);
      for (const t of SYNCED_TABLES) await setUp(q, t);
      const published = await rows<{ tablename: string }>(
        q,
        "select tablename from pg_publication_tables where pubname = 'supabase_realtime' order by 1",
      );
      expect(published.map((r) => r.tablename)).toEqual(
        SYNCED_TABLES.filter((t) => t.watched)
          .map((t) => t.name)
          .sort(),
      );
    });
  });

  it("is called by the migrations for every described table, with its key and whether clients watch it", () => {
    const calls = new Map<string, { key: string; watched: boolean }>();
    for (const file of knownMigrations()) {
      const sql = readFileSync(join(MIGRATIONS_DIR, file), "utf8");
      for (const m of sql.matchAll(/^select public\.setup_synced_table\('(\w+)', '(\w+)', (true|false)\);$/gm)) {
        calls.set(m[1], { key: m[2], watched: m[3] === "true" });
      }
    }
    expect(Object.fromEntries(calls)).toEqual(
      Object.fromEntries(SYNCED_TABLES.map((t) => [t.name, { key: t.key, watched: t.watched }])),
    );
  });

  it("is for the migrations alone: signed-in users cannot call it", async () => {
    const [acl] = await rows<{ proacl: string }>(
      db,
      "select proacl::text from pg_proc where oid = 'public.setup_synced_table(text, text, boolean)'::regprocedure",
    );
    expect(acl.proacl).not.toMatch(/(^|[{,])(=|anon=|authenticated=)/);
  });
});
