// Page script for bench/data_page.mjs: the interface's own data layer (real bridge, real local
// store, real cloud client) behind a few calls on window.__kithraBench. Bundled at bench time into
// build/bench/, never into the shipped interface. Every duration is taken with the page's clock.
import type { SupabaseClient } from "@supabase/supabase-js";

import { createSqlBridge, hostInvoke, type SqlBridge } from "../../ui/src/data/bridge";
import { makeCloudClient } from "../../ui/src/data/cloudClient";
import { LocalDataSource } from "../../ui/src/data/localDataSource";
import { SessionStorageAdapter } from "../../ui/src/data/sessionStorageAdapter";
import { SYNCED_TABLES } from "../../ui/src/data/tables";

const PASSWORD = "Kithra-bench-1!";

let bridge: SqlBridge | null = null;
let ds: LocalDataSource | null = null;
let client: SupabaseClient | null = null;

// Every cloud request the page makes, so a pass can be split into time waiting on the cloud and
// time in the page.
interface Request {
  method: string;
  path: string;
  start: number;
  end: number;
}
const requests: Request[] = [];
const plainFetch = globalThis.fetch.bind(globalThis);
globalThis.fetch = async (input: RequestInfo | URL, init?: RequestInit) => {
  const start = performance.now();
  const res = await plainFetch(input, init);
  const url = new URL(typeof input === "string" || input instanceof URL ? input : input.url);
  // Until the answer's headers: the backend sends them once its whole body is ready.
  requests.push({ method: init?.method ?? "GET", path: url.pathname, start, end: performance.now() });
  return res;
};

function source(): LocalDataSource {
  if (!ds) throw new Error("open() first");
  return ds;
}

/** A new data source on the page's store (kithra.db in the host's data folder), as the interface makes it. */
async function open(): Promise<void> {
  const invoke = hostInvoke();
  if (!invoke) throw new Error("no host bridge in this page");
  bridge = createSqlBridge(invoke);
  ds = new LocalDataSource({ bridge, cloud: () => cloud(), credentials: null });
  await ds.init();
}

function cloud(): SupabaseClient {
  if (!client) throw new Error("no cloud account in this page");
  return client;
}

/** Stops animations and drops the interface's DOM: the page's repaints would share the main thread. */
function quiet(): void {
  for (const a of document.getAnimations()) a.cancel();
  document.body.replaceChildren();
}

/** An empty store and a new data source on it (no cursors, no encryption state, mode "cloud"). */
async function resetStore(): Promise<void> {
  await open();
  const d = source();
  for (const table of [...SYNCED_TABLES.map((t) => t.name), "sync_meta"]) {
    await d.bridge.execute(d.db, `DELETE FROM ${table}`, []);
  }
  await open();
}

/** A random 24-character prefix "xxxxxxxx-xxxx-4xxx-8xxx-"; ids are prefix + 12 hex digits. */
function idPrefix(): string {
  return crypto.randomUUID().slice(0, 24);
}

// The same mix of filled and empty fields as the bridge benchmarks.
function contactRows(userId: string, prefix: string, tagPrefix: string | null, n: number, synced: number): string {
  const tag = tagPrefix ? `CASE WHEN i % 3 = 1 THEN '${tagPrefix}' || printf('%012x', i % 20) END` : "NULL";
  return (
    `WITH RECURSIVE seq(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM seq WHERE i < ${n - 1}) ` +
    "INSERT INTO contacts (id,user_id,name,role,company,industry,city,phone,email,notes,resource_tags,met_at,birthday," +
    "preferences,strength,last_contact_at,interaction_count,category_id,is_demo,created_at,updated_at,deleted_at,synced) " +
    `SELECT '${prefix}' || printf('%012x', i), '${userId}', ` +
    "CASE i % 6 WHEN 0 THEN '王小明' WHEN 1 THEN '李华' WHEN 2 THEN 'Anna Schmidt' WHEN 3 THEN '张伟' WHEN 4 THEN 'Kenji Sato' ELSE '陈静' END, " +
    "CASE WHEN i % 3 THEN '产品经理' ELSE '' END, " +
    "CASE i % 5 WHEN 0 THEN '星河科技' WHEN 1 THEN 'Acme GmbH' WHEN 2 THEN '' WHEN 3 THEN '北辰资本' ELSE 'Blue Harbor Ltd' END, " +
    "CASE WHEN i % 4 THEN '互联网' END, CASE WHEN i % 2 THEN '上海' END, printf('+86 138%08d', i), " +
    "CASE WHEN i % 3 = 0 THEN printf('person%d@example.com', i) END, " +
    "CASE WHEN i % 5 = 0 THEN '在行业会议上认识，对开源很感兴趣。下次可以约着一起吃饭，聊聊她新团队的情况。' END, " +
    "CASE WHEN i % 7 = 0 THEN '投资,AI,咖啡' END, CASE WHEN i % 9 = 0 THEN '2023 深圳峰会' END, " +
    "CASE WHEN i % 6 = 0 THEN '1990-04-12' END, CASE WHEN i % 8 = 0 THEN '喜欢手冲咖啡，不吃辣' END, " +
    "(i * 37) % 101, " +
    "CASE WHEN i % 2 = 0 THEN printf('2025-%02d-%02dT10:%02d:00.000Z', 1 + i % 12, 1 + i % 28, i % 60) END, " +
    `i % 40, ${tag}, 0, ` +
    "printf('2025-%02d-%02dT10:%02d:00.000Z', 1 + i % 12, 1 + i % 28, i % 60), " +
    "printf('2025-%02d-%02dT10:%02d:%02d.%03dZ', 1 + i % 12, 1 + i % 28, i % 60, (i / 60) % 60, i % 1000), " +
    `NULL, ${synced} FROM seq`
  );
}

/**
 * Fills the store for `userId` with one statement per table: `contacts` contacts, `tags` tags
 * (every third contact in one) and `reminders` enabled reminders on the first contacts.
 */
async function fill(userId: string, counts: { contacts: number; tags: number; reminders: number }): Promise<void> {
  const d = source();
  const prefix = idPrefix();
  const tagPrefix = counts.tags > 0 ? idPrefix() : null;
  await d.bridge.execute(d.db, contactRows(userId, prefix, tagPrefix, counts.contacts, 0), []);
  if (tagPrefix) {
    await d.bridge.execute(
      d.db,
      `WITH RECURSIVE seq(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM seq WHERE i < ${counts.tags - 1}) ` +
        "INSERT INTO rel_categories (id,user_id,name,color,sort,preset_key,created_at,updated_at,synced) " +
        `SELECT '${tagPrefix}' || printf('%012x', i), '${userId}', printf('标签 %d', i), '#e0504f', i, '', ` +
        "'2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z', 0 FROM seq",
      [],
    );
  }
  if (counts.reminders > 0) {
    await d.bridge.execute(
      d.db,
      `WITH RECURSIVE seq(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM seq WHERE i < ${counts.reminders - 1}) ` +
        "INSERT INTO reminders (contact_id,user_id,frequency_days,enabled,updated_at,deleted_at,synced) " +
        `SELECT '${prefix}' || printf('%012x', i), '${userId}', 7 + i % 60, 1, '2025-01-01T00:00:00.000Z', NULL, 0 FROM seq`,
      [],
    );
  }
}

function median(xs: number[]): number {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2]! : (s[s.length / 2 - 1]! + s[s.length / 2]!) / 2;
}

/** readLocal of a filled store: `warmup` untimed calls, then `runs` timed ones. */
async function readLocalRuns(userId: string, warmup: number, runs: number) {
  const d = source();
  const times: number[] = [];
  let counts = { contacts: 0, categories: 0, reminders: 0 };
  for (let r = 0; r < warmup + runs; r++) {
    const t = performance.now();
    const data = await d.readLocal(userId);
    const ms = performance.now() - t;
    if (r >= warmup) times.push(ms);
    counts = {
      contacts: data.contacts.length,
      categories: data.categories.length,
      reminders: Object.keys(data.reminders).length,
    };
  }
  return { times, median: median(times), counts };
}

/**
 * updateContact({notes}) on different contacts in turn. The data source is in mode "local", so the
 * pass each write starts ends before its first await: the time is the write alone.
 */
async function updateRuns(userId: string, warmup: number, runs: number) {
  const d = source();
  await d.setSyncMode(userId, "local");
  const ids = (
    await d.bridge.select<{ id: string }>(d.db, "SELECT id FROM contacts WHERE user_id=? LIMIT 64", [userId])
  ).map((r) => r.id);
  const times: number[] = [];
  for (let r = 0; r < warmup + runs; r++) {
    const id = ids[r % ids.length]!;
    const t = performance.now();
    await d.updateContact(userId, id, { notes: `第 ${r} 次见面：聊了新项目的进展。` });
    const ms = performance.now() - t;
    if (r >= warmup) times.push(ms);
  }
  const changed = await d.bridge.select<{ n: number }>(
    d.db,
    "SELECT COUNT(*) AS n FROM contacts WHERE user_id=? AND notes LIKE '第 % 次见面%'",
    [userId],
  );
  return { times, median: median(times), changed: changed[0]?.n ?? 0 };
}

async function signUp(url: string, anonKey: string): Promise<{ userId: string; email: string }> {
  await client?.auth.stopAutoRefresh();
  client = makeCloudClient({ url, anonKey }, new SessionStorageAdapter(null));
  const email = `bench-${crypto.randomUUID()}@example.test`;
  const { data, error } = await client.auth.signUp({ email, password: PASSWORD });
  if (error || !data.user || !data.session) throw new Error(`sign-up failed: ${error?.message}`);
  return { userId: data.user.id, email };
}

async function signIn(url: string, anonKey: string, email: string): Promise<void> {
  await client?.auth.stopAutoRefresh();
  client = makeCloudClient({ url, anonKey }, new SessionStorageAdapter(null));
  const { error } = await client.auth.signInWithPassword({ email, password: PASSWORD });
  if (error) throw new Error(`sign-in failed: ${error.message}`);
}

/** One timed pass, with the cloud requests it made (relative to its start) and what the store holds after it. */
async function timedPass(userId: string) {
  const d = source();
  requests.length = 0;
  const t = performance.now();
  const pulled = await d.sync(userId);
  const ms = performance.now() - t;
  const wire = requests.map((q) => ({ what: `${q.method} ${q.path}`, start: q.start - t, ms: q.end - q.start }));
  return { ms, pulled, wire, pending: await d.pendingCount(userId), ...(await counts(userId)) };
}

async function counts(userId: string) {
  const d = source();
  const n = async (sql: string) => (await d.bridge.select<{ n: number }>(d.db, sql, [userId]))[0]?.n ?? 0;
  return {
    contacts: await n("SELECT COUNT(*) AS n FROM contacts WHERE user_id=?"),
    sealed: d.getE2EE().enabled,
  };
}

async function enableE2EE(userId: string, passphrase: string): Promise<void> {
  await source().enableE2EE(userId, passphrase);
}

declare global {
  interface Window {
    __kithraBench: unknown;
  }
}

window.__kithraBench = {
  open,
  quiet,
  resetStore,
  fill,
  readLocalRuns,
  updateRuns,
  signUp,
  signIn,
  timedPass,
  enableE2EE,
};
