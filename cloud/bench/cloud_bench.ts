// cloud.upsert_10k and cloud.pull_10k: 10,000 contact rows pushed in one upsert and pulled in
// updated_at order through the REST API, against the very same SQL statement
// run directly on PostgreSQL under the same role and claims. Both sides start from, or end
// with, JavaScript objects, so JSON encoding and decoding count on both.
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { randomUUID } from "node:crypto";
import { performance } from "node:perf_hooks";
import pg from "pg";
import { createClient } from "@supabase/supabase-js";
import WebSocket from "ws";
import { settingsFromEnv } from "../server/settings.ts";
import { startCloud } from "../server/start.ts";
import { buildInsert, buildSelect, parsePrefer } from "../server/postgrest.ts";
import { TABLES } from "../server/schema.ts";

const ROWS = 10_000;
const RUNS = Number(process.env.KITHRA_BENCH_RUNS || 7);
const TARGET = 2;

const resultsPath = resolve(process.argv[process.argv.indexOf("--results") + 1] || "build/bench/results.json");
const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function contacts(userId: string, ids: string[], stamp: number) {
  return ids.map((id, i) => ({
    id,
    user_id: userId,
    name: `联系人 ${i}`,
    role: "产品经理",
    company: "星云科技",
    industry: "互联网",
    city: "上海",
    phone: "13800000000",
    email: `p${i}@example.com`,
    notes: "在行业会议上认识，聊过两次合作。",
    resource_tags: "技术资源,产品经验",
    met_at: "2024 峰会",
    birthday: "1990-05-01",
    preferences: "咖啡、徒步",
    strength: i % 101,
    last_contact_at: new Date(stamp - i * 1000).toISOString(),
    interaction_count: i % 7,
    category_id: null,
    is_demo: 0,
    created_at: new Date(stamp).toISOString(),
    updated_at: new Date(stamp + i).toISOString(),
    deleted_at: null,
    enc: null,
  }));
}

async function main() {
  const dir = mkdtempSync(join(tmpdir(), "kithra-cloud-bench-"));
  chmodSync(dir, 0o711);
  const cloud = await startCloud(
    join(dir, "instance"),
    // No row cap: a pull of every row in one read is set against the same query run directly.
    { ...settingsFromEnv({}), port: 0, publicUrl: "", maxRows: 0 },
    process.env.KITHRA_BENCH_LOG ? (l) => console.log(l) : () => {},
  );
  const direct = new pg.Client({
    host: "127.0.0.1",
    port: cloud.pgPort,
    database: "postgres",
    user: "authenticator",
    password: cloud.secrets.authenticatorPassword,
  });
  try {
    await direct.connect();
    const client = createClient(cloud.url, cloud.anonKey, {
      auth: { persistSession: false, autoRefreshToken: false },
      realtime: { transport: WebSocket as never },
    });
    const { data, error } = await client.auth.signUp({
      email: `bench-${randomUUID()}@example.com`,
      password: "Bench-pass1",
    });
    if (error || !data.user) throw new Error(`sign-up failed: ${error?.message}`);
    const uid = data.user.id;
    const claims = JSON.stringify({ sub: uid, role: "authenticated", aud: "authenticated" });
    const ids = Array.from({ length: ROWS }, () => randomUUID());

    const pullQuery = new URLSearchParams({
      select: Object.keys(TABLES.contacts.columns).join(","),
      user_id: `eq.${uid}`,
      order: "updated_at.asc",
    });

    async function asUser<T>(readOnly: boolean, sql: string, params: unknown[]): Promise<T> {
      await direct.query(readOnly ? "begin read only" : "begin");
      await direct.query(
        "select set_config('role', 'authenticated', true), set_config('request.jwt.claims', $1, true)",
        [claims],
      );
      const r = await direct.query(sql, params);
      await direct.query("commit");
      return r.rows[0] as T;
    }

    let stamp = Date.parse("2026-01-01T00:00:00.000Z");
    // The request the official client sends for upsert(rows, { onConflict: 'id' }), sent with
    // fetch: the client itself first collects the column names with a quadratic reduce that
    // costs tens of seconds at 10,000 rows, which is not the API's cost (see README.md).
    const token = data.session!.access_token;
    const upsertRest = async () => {
      const rows = contacts(uid, ids, (stamp += 60_000));
      const t = performance.now();
      const cols = Object.keys(rows[0])
        .map((c) => `"${c}"`)
        .join(",");
      const res = await fetch(`${cloud.url}/rest/v1/contacts?on_conflict=id&columns=${encodeURIComponent(cols)}`, {
        method: "POST",
        headers: {
          apikey: cloud.anonKey,
          authorization: `Bearer ${token}`,
          "content-profile": "public",
          "content-type": "application/json",
          prefer: "resolution=merge-duplicates",
          "x-client-info": "kithra-bench",
        },
        body: JSON.stringify(rows),
      });
      await res.arrayBuffer();
      const ms = performance.now() - t;
      if (res.status !== 201) throw new Error(`REST upsert failed: HTTP ${res.status}`);
      return ms;
    };
    const upsertDirect = async () => {
      const rows = contacts(uid, ids, (stamp += 60_000));
      const cols = Object.keys(rows[0])
        .map((c) => `"${c}"`)
        .join(",");
      const t = performance.now();
      const text = JSON.stringify(rows);
      const stmt = buildInsert(
        TABLES.contacts,
        "contacts",
        new URLSearchParams({ on_conflict: "id", columns: cols }),
        parsePrefer("resolution=merge-duplicates"),
        text,
        () => rows,
      );
      await asUser(false, stmt.sql, stmt.params);
      return performance.now() - t;
    };
    const pullRest = async () => {
      const t = performance.now();
      const { data: rows, error: e } = await client
        .from("contacts")
        .select(pullQuery.get("select")!)
        .eq("user_id", uid)
        .order("updated_at", { ascending: true });
      const ms = performance.now() - t;
      if (e || rows?.length !== ROWS) throw new Error(`REST pull failed: ${e?.message ?? rows?.length}`);
      return ms;
    };
    const pullDirect = async () => {
      const t = performance.now();
      const stmt = buildSelect(TABLES.contacts, "contacts", pullQuery);
      const row = await asUser<{ body: string }>(true, stmt.sql, stmt.params);
      const rows = JSON.parse(row.body) as unknown[];
      const ms = performance.now() - t;
      if (rows.length !== ROWS) throw new Error("direct pull returned the wrong count");
      return ms;
    };

    const measure = async (name: string, rest: () => Promise<number>, base: () => Promise<number>) => {
      await rest();
      await base();
      const r: number[] = [],
        b: number[] = [];
      for (let i = 0; i < RUNS; i++) {
        r.push(await rest());
        b.push(await base());
        if (process.env.KITHRA_BENCH_LOG)
          console.log(`  run ${i + 1}: REST ${r[i].toFixed(1)} ms, direct ${b[i].toFixed(1)} ms`);
      }
      const value = median(r),
        baseline = median(b),
        ratio = value / baseline;
      console.log(
        `${name.padEnd(17)} REST ${value.toFixed(1).padStart(7)} ms   direct ${baseline.toFixed(1).padStart(7)} ms   ratio ${ratio.toFixed(2)} (target <= ${TARGET}x)`,
      );
      return {
        name,
        value: +value.toFixed(1),
        unit: "ms",
        baseline: +baseline.toFixed(1),
        ratio: +ratio.toFixed(2),
        target: `<= ${TARGET}x`,
      };
    };

    console.log(`cloud: ${ROWS} contact rows, median of ${RUNS} runs each after a warm-up`);
    const entries = [
      await measure("cloud.upsert_10k", upsertRest, upsertDirect),
      await measure("cloud.pull_10k", pullRest, pullDirect),
    ];

    mkdirSync(dirname(resultsPath), { recursive: true });
    const old = existsSync(resultsPath) ? (JSON.parse(readFileSync(resultsPath, "utf8")) as { name: string }[]) : [];
    const names = new Set(entries.map((e) => e.name));
    writeFileSync(resultsPath, JSON.stringify([...old.filter((e) => !names.has(e.name)), ...entries], null, 2) + "\n");
  } finally {
    await direct.end().catch(() => {});
    await cloud.stop();
    rmSync(dir, { recursive: true, force: true });
  }
}

main().then(
  () => process.exit(0),
  (e: unknown) => {
    console.error(`cloud bench: ${(e as Error).message}`);
    process.exit(1);
  },
);
