// The change number that devices pull by: drawn by the cloud on every write, in the order in which
// one account's writes become visible, so a device's cursor never passes a row it has not seen.
import { afterAll, describe, expect, it } from "vitest";
import pg from "pg";
import { randomUUID } from "node:crypto";
import { cloud, contactRow, newUser, now } from "./helpers.ts";

const pools: pg.Pool[] = [];
function pool(max = 6): pg.Pool {
  const p = new pg.Pool({
    host: "127.0.0.1",
    port: cloud.pgPort,
    user: "postgres",
    password: cloud.pgPassword,
    database: "postgres",
    max,
  });
  pools.push(p);
  return p;
}
afterAll(async () => {
  for (const p of pools) await p.end();
});

const insert = (c: pg.PoolClient | pg.Pool, userId: string, id = randomUUID()) =>
  c.query<{ sync_seq: string }>(
    `insert into public.contacts (id, user_id, name, updated_at) values ($1, $2, 'x', $3) returning sync_seq`,
    [id, userId, now()],
  );

/** Resolves once some session waits for an advisory lock. */
async function someoneWaits(p: pg.Pool): Promise<void> {
  for (;;) {
    const { rows } = await p.query(
      `select count(*)::int as n from pg_locks where locktype = 'advisory' and not granted`,
    );
    if (rows[0].n > 0) return;
    await new Promise((r) => setTimeout(r, 10));
  }
}

describe("sync_seq", () => {
  it("is drawn on insert and on every update, whatever the client sends", async () => {
    const { client, id: userId } = await newUser();
    const row = contactRow(userId, { sync_seq: 900_000_000_000 });
    expect((await client.from("contacts").insert(row)).error).toBeNull();
    const first = (await client.from("contacts").select("sync_seq").eq("id", row.id)).data![0].sync_seq as number;
    expect(first).toBeLessThan(900_000_000_000);
    expect(
      (await client.from("contacts").upsert({ ...row, name: "改", sync_seq: 0 }, { onConflict: "id" })).error,
    ).toBeNull();
    const second = (await client.from("contacts").select("sync_seq").eq("id", row.id)).data![0].sync_seq as number;
    expect(second).toBeGreaterThan(first);
    // Rows changed after a cursor, in change order: what a device asks for.
    const { data } = await client
      .from("contacts")
      .select("id,sync_seq")
      .eq("user_id", userId)
      .gt("sync_seq", first)
      .order("sync_seq");
    expect(data).toEqual([{ id: row.id, sync_seq: second }]);
  });

  it("a second writer of one account waits for the first to finish and draws a later number; other accounts do not wait", async () => {
    const p = pool();
    const [u, v] = [randomUUID(), randomUUID()];
    const first = await p.connect();
    const second = await p.connect();
    try {
      await first.query("begin");
      const a = Number((await insert(first, u)).rows[0].sync_seq);
      await second.query("begin");
      const waiting = insert(second, u);
      await someoneWaits(p);
      // Another account writes meanwhile, without waiting.
      await insert(p, v);
      await first.query("commit");
      const b = Number((await waiting).rows[0].sync_seq);
      await second.query("commit");
      expect(b).toBeGreaterThan(a);
    } finally {
      first.release();
      second.release();
    }
  });

  it("a reader that follows its cursor while writers commit out of order misses no row", async () => {
    const p = pool(8);
    const userId = randomUUID();
    const written = new Set<string>();
    const seen = new Set<string>();
    let writing = true;
    // Four writers; each transaction holds its rows a random moment before committing, so without
    // the ordering above a later number would often become visible before an earlier one.
    const writer = async () => {
      for (let t = 0; t < 25; t++) {
        const c = await p.connect();
        try {
          await c.query("begin");
          const ids = [randomUUID(), randomUUID()];
          for (const id of ids) await insert(c, userId, id);
          await c.query("select pg_sleep($1)", [Math.random() * 0.01]);
          await c.query("commit");
          for (const id of ids) written.add(id);
        } finally {
          c.release();
        }
      }
    };
    const reader = async () => {
      let cursor = 0;
      const pull = async () => {
        const { rows } = await p.query<{ id: string; sync_seq: string }>(
          "select id, sync_seq from public.contacts where user_id = $1 and sync_seq > $2 order by sync_seq",
          [userId, cursor],
        );
        for (const r of rows) {
          seen.add(r.id);
          cursor = Math.max(cursor, Number(r.sync_seq));
        }
      };
      while (writing) await pull();
      await pull();
    };
    const reading = reader();
    await Promise.all([writer(), writer(), writer(), writer()]);
    writing = false;
    await reading;
    expect(written.size).toBe(200);
    expect([...written].filter((id) => !seen.has(id))).toEqual([]);
  });
});
