// One sync pass: push every unsynchronised local row, then pull what changed in the cloud since
// each table's cursor. Runs on the interface's thread; the data source keeps it to one pass at a time.
//
// The pull cursor is the cloud's own change number (`sync_seq`, drawn by a trigger on every insert
// and update), never a time a device wrote: clocks differ, and edits made earlier are often pushed
// later. The cloud draws the numbers of one account in commit order, so a cursor never passes a row
// that is not yet visible (see the migration that adds the column).
import type { SupabaseClient } from "@supabase/supabase-js";

import type { SqlBridge } from "./bridge";
import { open, seal } from "./envelope";
import { REV } from "./localSchema";
import {
  clearRefusals,
  giveFreshId,
  mayBeHeldElsewhere,
  recordRefusal,
  refusedVersions,
  refusesRows,
  type CloudRefusal,
  type RefusedVersions,
} from "./refusals";
import {
  columnsOf,
  ENVELOPE,
  keyHoldsOwner,
  PULL_ORDER,
  pullCursorKey,
  sealedFields,
  SYNCED_TABLES,
  tableDef,
  type SyncedDef,
  type SyncedTable,
  type TableDef,
} from "./tables";
import { tagColor } from "./tagColor";

/** SQLite's limit on parameters in one statement. */
const MAX_PARAMS = 32766;
/**
 * Rows per upsert. A push goes out in steps of this size and marks each step synchronised as it
 * lands, so that a first push of thousands of rows shows the pending count falling while it runs.
 */
export const PUSH_BATCH = 1000;
/**
 * Bytes per upsert at most, however few rows: the cloud takes bodies up to 64 MiB, and sealing
 * grows the fields by a third.
 */
export const PUSH_BYTES = 16 * 1024 * 1024;
const SEQ = PULL_ORDER;

export { pullCursorKey };
/** Set while sealed rows were passed over for want of a key; they are fetched again once one is held. */
export const SKIPPED_SEALED_KEY = "e2ee_skipped";

type Row = Record<string, unknown>;
/**
 * What a pass pushed, per table: key → the row's values as sent (before sealing). Those rows come
 * straight back in the same pass's pull; where the cloud's version is exactly what was sent,
 * storing it again would change nothing (and a row changed since is unsynchronised, which a pull
 * leaves alone anyway), so it is not stored.
 */
type Echo = Map<string, Map<string, string>>;
/**
 * The envelopes a pass sealed, per table: id → the envelope, its key and the fields sealed in it.
 * The pass's pull brings them straight back; opening one would only give those fields again.
 */
type Envelopes = Map<string, Map<string, { enc: string; key: CryptoKey; fields: Row }>>;

/** Whether some of the table's fields travel sealed while encryption is on. */
const sealable = (t: TableDef) => sealedFields(t).length > 0;
/** What the cloud is asked for: every column but the owner, which is always the local user, and the envelope. */
const pullSelect = (t: TableDef) =>
  [...columnsOf(t).filter((c) => c !== "user_id"), ...(sealable(t) ? [ENVELOPE] : [])].join(",");
/** A row with the table's columns only, in their order, owned by `userId`. */
function plainRow(t: TableDef, row: Row, userId: string): Row {
  return Object.fromEntries(columnsOf(t).map((c) => [c, c === "user_id" ? userId : (row[c] ?? null)]));
}
const fingerprint = (t: TableDef, row: Row) => JSON.stringify(columnsOf(t).map((c) => row[c] ?? null));

export interface SyncContext {
  bridge: SqlBridge;
  db: string;
  cloud(): SupabaseClient;
  cursor(key: string): Promise<string>;
  setCursor(key: string, value: string): Promise<void>;
  /**
   * Brings the device's encryption state in line with the account's; raises when it cannot tell.
   * True when it moved pull cursors back.
   */
  ensureSealing(userId: string): Promise<boolean>;
  /** Encryption as the pass sees it: on without a key means locked. */
  sealing(): { on: boolean; key: CryptoKey | null };
}

/**
 * The official client gathers the column names of an array body with a reduce that is quadratic in
 * the number of rows (tens of seconds for 10,000 contacts). Handing it an object that serialises to
 * the same array sends the same body without that work; every row has the same keys anyway.
 */
function arrayBody<T>(rows: T[]): T[] {
  return { toJSON: () => rows } as unknown as T[];
}

function chunks<T>(items: T[], size: number): T[][] {
  const out: T[][] = [];
  for (let i = 0; i < items.length; i += size) out.push(items.slice(i, i + size));
  return out;
}

/**
 * Marks the sent rows synchronised where each still holds the version that was sent, compared in
 * the same statement, so that a write made since by any process keeps its row unsynchronised. A
 * row that another pass marked synchronised in a newer version goes unsynchronised again: this
 * push may have landed after that one's and put the older version back in the cloud.
 */
async function markSent(ctx: SyncContext, table: string, key: string, sent: { id: string; rev: unknown }[]) {
  for (const part of chunks(sent, Math.floor(MAX_PARAMS / 2))) {
    await ctx.bridge.execute(
      ctx.db,
      `WITH v(k,${REV}) AS (VALUES ${part.map(() => "(?,?)").join(",")}) ` +
        `UPDATE ${table} SET synced = (${table}.${REV} = v.${REV}) FROM v ` +
        `WHERE ${table}.${key} = v.k AND (${table}.${REV} = v.${REV} OR ${table}.synced = 1)`,
      part.flatMap((r) => [r.id, r.rev]),
    );
  }
}

async function sealRow(key: CryptoKey, t: TableDef, row: Row, envelopes: Envelopes): Promise<Row> {
  const sealed: Row = {};
  for (const field of sealedFields(t)) {
    sealed[field] = row[field] ?? null;
    row[field] = null;
  }
  const enc = await seal(key, sealed);
  row[ENVELOPE] = enc;
  envelopes.get(t.name)?.set(row[t.key] as string, { enc, key, fields: sealed });
  return row;
}

/** The unsynchronised rows of a table, each with its change counter under `rev`. */
interface Outbox {
  rows: Row[];
}

async function selectOutbox(ctx: SyncContext, userId: string, t: TableDef): Promise<Outbox> {
  const rows = await ctx.bridge.select<Row>(
    ctx.db,
    `SELECT ${columnsOf(t).join(",")},${REV} FROM ${t.name} WHERE user_id=? AND synced=0`,
    [userId],
  );
  return { rows };
}

/** Adds what a push step sent to the pass's echo of that table. */
function remember(echo: Echo, table: string, sent: Map<string, string>) {
  const known = echo.get(table) ?? new Map<string, string>();
  for (const [id, values] of sent) known.set(id, values);
  echo.set(table, known);
}

/** What one pass's pushes share. */
interface Push {
  ctx: SyncContext;
  userId: string;
  echo: Echo;
  envelopes: Envelopes;
  /** Refusals on record: a row still in the version refused is left out. */
  refused: RefusedVersions;
  /** Ids given afresh in this pass, per table: old → new. */
  renamed: Map<string, Map<string, string>>;
  /** Whether a row refused for an id that another account holds may get a fresh one. */
  reId: boolean;
}

/** The outbox without the rows held back by a refusal of the very version they still hold. */
function notHeld(push: Push, t: TableDef, { rows }: Outbox): Outbox {
  const held = push.refused.get(t.name);
  if (!held || held.size === 0) return { rows };
  return { rows: rows.filter((r) => held.get(r[t.key] as string) !== r[REV]) };
}

/**
 * The outbox without rows that name a row given a fresh id in this pass: they moved with it, and
 * go in the next round.
 */
function notMoved(push: Push, t: TableDef, { rows }: Outbox): Outbox {
  const moved = Object.entries(t.columns).flatMap(([column, c]) => {
    const renamed = c.references ? push.renamed.get(c.references) : undefined;
    return renamed ? [{ column, renamed }] : [];
  });
  if (moved.length === 0) return { rows };
  return { rows: rows.filter((r) => moved.every(({ column, renamed }) => !renamed.has(r[column] as string))) };
}

/** What a send leaves running once the cloud has the rows: marking them synchronised. */
interface Sent {
  marked: Promise<void>;
}
const NOTHING_SENT: Sent = { marked: Promise.resolve() };

/** What a row weighs in a request body, at most: three bytes per UTF-16 unit of its texts. */
function weight(row: Row): number {
  let bytes = 0;
  for (const v of Object.values(row)) bytes += typeof v === "string" ? 3 * v.length + 8 : 24;
  return bytes;
}

/** The steps of a push: at most PUSH_BATCH rows and PUSH_BYTES each, however large the rows. */
function steps(rows: Row[]): Row[][] {
  const out: Row[][] = [];
  let step: Row[] = [];
  let bytes = 0;
  for (const row of rows) {
    const w = weight(row);
    if (step.length > 0 && (step.length >= PUSH_BATCH || bytes + w > PUSH_BYTES)) {
      out.push(step);
      step = [];
      bytes = 0;
    }
    step.push(row);
    bytes += w;
  }
  if (step.length > 0) out.push(step);
  return out;
}

/**
 * Sends an outbox in steps, each step going out while the one before it is being marked. A failed
 * step ends the push once the markings under way have ended; the steps before it stay done.
 */
async function sendSteps(rows: Row[], step: (rows: Row[]) => Promise<Sent>): Promise<Sent> {
  let marked = NOTHING_SENT.marked;
  try {
    for (const part of steps(rows)) {
      const sent = await step(part);
      await marked;
      marked = sent.marked;
    }
  } catch (error) {
    await marked.catch(() => undefined);
    throw error;
  }
  return { marked };
}

/** One row of a step: as selected, as it goes to the cloud, and its values before sealing. */
interface Outgoing {
  row: Row;
  out: Row;
  sent: string;
}

/**
 * Upserts rows. A refusal that is about rows, not the request, is narrowed down by halves until
 * each refused row stands alone, so that every other row still goes; any other failure is raised.
 */
async function sendSplitting(
  table: SyncedTable,
  items: Outgoing[],
  upsert: (items: Outgoing[]) => Promise<CloudRefusal | null>,
  sent: (items: Outgoing[]) => void,
  refusedAlone: (item: Outgoing, refusal: CloudRefusal) => Promise<void>,
): Promise<void> {
  const refusal = await upsert(items);
  if (!refusal) return sent(items);
  if (!refusesRows(refusal)) throw new Error(`push ${table}: ${refusal.message}`);
  if (items.length === 1) return refusedAlone(items[0]!, refusal);
  const half = Math.ceil(items.length / 2);
  await sendSplitting(table, items.slice(0, half), upsert, sent, refusedAlone);
  await sendSplitting(table, items.slice(half), upsert, sent, refusedAlone);
}

const refusalOf = (error: { message: string; code?: string } | null, status: number): CloudRefusal | null =>
  error ? { message: error.message, code: error.code, status } : null;

/** Keeps a refused row with the cloud's reason; it waits, left out of passes, until it changes. */
async function keepRefused(push: Push, t: SyncedDef, row: Row, reason: string) {
  const { ctx, userId } = push;
  await recordRefusal(ctx.bridge, ctx.db, userId, t.name, row[t.key] as string, row[REV], reason);
  if (!push.refused.has(t.name)) push.refused.set(t.name, new Map());
  push.refused.get(t.name)!.set(row[t.key] as string, row[REV] as number);
}

/**
 * A row refused alone whose id may be another account's. The cloud is asked to insert it only if
 * no row holds the id: no error and nothing inserted means another account has it, and the row
 * gets a fresh id here (and goes out again later in the pass). Otherwise the refusal stands.
 */
async function refusedRow(
  push: Push,
  t: SyncedDef,
  item: Outgoing,
  refusal: CloudRefusal,
  sent: (items: Outgoing[]) => void,
) {
  const { ctx, userId } = push;
  let reason = refusal;
  if (push.reId && mayBeHeldElsewhere(refusal)) {
    const { data, error, status } = await ctx
      .cloud()
      .from(t.name)
      .upsert(item.out, { onConflict: t.cloudKey.join(","), ignoreDuplicates: true })
      .select(t.key);
    const again = refusalOf(error, status);
    if (again && !refusesRows(again)) throw new Error(`push ${t.name}: ${again.message}`);
    if (!again && (data ?? []).length === 1) return sent([item]);
    if (!again) {
      const old = item.row[t.key] as string;
      const fresh = await giveFreshId(ctx.bridge, ctx.db, userId, t.name, old);
      if (!push.renamed.has(t.name)) push.renamed.set(t.name, new Map());
      push.renamed.get(t.name)!.set(old, fresh);
      return;
    }
    reason = again;
  }
  await keepRefused(push, t, item.row, reason.message);
}

/** Marks what a step sent and forgets any refusal of those rows: the cloud took them now. */
function settleSent(push: Push, t: SyncedDef, items: Outgoing[], marks: Promise<void>[]) {
  const { ctx } = push;
  const held = push.refused.get(t.name);
  const cleared = held ? items.map((i) => i.row[t.key] as string).filter((k) => held.has(k)) : [];
  const marked = markSent(
    ctx,
    t.name,
    t.key,
    items.map((i) => ({ id: i.row[t.key] as string, rev: i.row[REV] })),
  ).then(() => clearRefusals(ctx.bridge, ctx.db, t.name, cleared));
  // Awaited with the step's other markings once its requests are done; until then a failure must
  // not count as unhandled.
  marked.catch(() => undefined);
  marks.push(marked);
}

async function sendTable(push: Push, t: SyncedDef, outbox: Outbox): Promise<Sent> {
  const { rows } = notMoved(push, t, notHeld(push, t, outbox));
  if (rows.length === 0) return NOTHING_SENT;
  if (!sealable(t)) return sendSteps(rows, (step) => sendStep(push, t, step, null));
  const { on, key } = push.ctx.sealing();
  // Locked: nothing that should be sealed may leave in the clear, so the rows wait.
  if (on && !key) return NOTHING_SENT;
  push.envelopes.set(t.name, new Map());
  return sendSteps(rows, (step) => sendStep(push, t, step, on ? key : null));
}

/** One step of a push: sealed with `key` when there is one, else in the clear. */
async function sendStep(push: Push, t: SyncedDef, rows: Row[], key: CryptoKey | null): Promise<Sent> {
  const { ctx, userId, echo, envelopes } = push;
  const items = await Promise.all(
    rows.map(async (row): Promise<Outgoing> => {
      const plain = plainRow(t, row, userId);
      const sent = fingerprint(t, plain);
      if (key) return { row, out: await sealRow(key, t, plain, envelopes), sent };
      return { row, out: sealable(t) ? { ...plain, [ENVELOPE]: null } : plain, sent };
    }),
  );
  const marks: Promise<void>[] = [];
  const sent = (done: Outgoing[]) => {
    remember(echo, t.name, new Map(done.map((i) => [i.row[t.key] as string, i.sent])));
    settleSent(push, t, done, marks);
  };
  await sendSplitting(
    t.name,
    items,
    async (part) => {
      const out = part.map((i) => i.out);
      const { error, status } = await ctx
        .cloud()
        .from(t.name)
        .upsert(arrayBody(out), { onConflict: t.cloudKey.join(",") });
      return refusalOf(error, status);
    },
    sent,
    (item, refusal) =>
      keyHoldsOwner(t) ? keepRefused(push, t, item.row, refusal.message) : refusedRow(push, t, item, refusal, sent),
  );
  return { marked: Promise.all(marks).then(() => undefined) };
}

/** A pulled row: in the clear, opened, held back for want of a key, or not openable with it. */
type Opened = "clear" | "opened" | "locked" | "bad";

function fillSealed(t: TableDef, row: Row, fields: Row): Opened {
  for (const field of sealedFields(t)) row[field] = fields[field] ?? null;
  return "opened";
}

/** Fills a pulled row's sealed fields from its envelope. */
async function openRow(key: CryptoKey | null, t: TableDef, row: Row, envelopes: Envelopes): Promise<Opened> {
  const enc = row[ENVELOPE];
  if (!enc) return "clear";
  if (!key) return "locked";
  // The very envelope this pass sealed with this key opens to the fields it sealed.
  const own = envelopes.get(t.name)?.get(row[t.key] as string);
  if (own && own.enc === enc && own.key === key) return fillSealed(t, row, own.fields);
  try {
    const fields = (await open(key, enc as string)) as Row | null;
    if (typeof fields !== "object" || fields === null) return "bad";
    return fillSealed(t, row, fields);
  } catch {
    return "bad";
  }
}

/**
 * Stores pulled rows many per statement; each row's last value is its `synced` flag. A local row
 * that is unsynchronised at that moment keeps its content: the local change wins and goes out with
 * a later push.
 */
async function storeRows(ctx: SyncContext, t: TableDef, rows: unknown[][]) {
  const columns = columnsOf(t);
  // A row's identity, its key here and in the cloud, is never written over.
  const assignments = columns
    .filter((c) => c !== t.key && !t.cloudKey.includes(c))
    .map((c) => `${c}=excluded.${c}`)
    .join(",");
  const rowSql = `(${columns.map(() => "?").join(",")},?)`;
  for (const part of chunks(rows, Math.floor(MAX_PARAMS / (columns.length + 1)))) {
    await ctx.bridge.execute(
      ctx.db,
      `INSERT INTO ${t.name} (${columns.join(",")},synced) VALUES ${part.map(() => rowSql).join(",")} ` +
        `ON CONFLICT(${t.key}) DO UPDATE SET ${assignments}, synced=excluded.synced WHERE ${t.name}.synced=1`,
      part.flat(),
    );
  }
}

/** The cloud's change number of a pulled row, or -1 when it has none. */
function seqOf(row: Row): number {
  const n = Number(row[SEQ]);
  return Number.isSafeInteger(n) ? n : -1;
}

/** The greatest change number among the rows, starting from the cursor ("" when there is none). */
function newest(cursor: string, rows: Row[]): string {
  let top = cursor === "" ? -1 : Number(cursor);
  for (const r of rows) top = Math.max(top, seqOf(r));
  return top < 0 ? "" : String(top);
}

/** A stored cursor, or "" for none: a value that is not a change number restarts from the beginning. */
function readCursor(value: string): string {
  return /^\d{1,15}$/.test(value) ? value : "";
}

/** Changes per pull request: a hosted cloud answers at most 1,000 rows to one read. */
const PULL_PAGE = 1000;

async function fetchChanged(ctx: SyncContext, userId: string, table: string, select: string, cursor: string) {
  const rows: Row[] = [];
  // Pages follow the change numbers, so a pass pulls everything there is, not only the first page.
  for (let after = cursor; ;) {
    let query = ctx
      .cloud()
      .from(table)
      .select(`${select},${SEQ}`)
      .eq("user_id", userId)
      .order(SEQ, { ascending: true })
      .limit(PULL_PAGE)
      // A failed pull is tried again by the next pass; the client's own retries (seconds apart)
      // would only hold up a pass that the user may be waiting for, such as the one at start.
      .retry(false);
    if (after) query = query.gt(SEQ, after);
    const { data, error } = await query;
    if (error) throw new Error(`pull ${table}: ${error.message}`);
    const page = (data ?? []) as unknown as Row[];
    rows.push(...page);
    const next = newest(after, page);
    if (page.length < PULL_PAGE || next === after) return rows;
    after = next;
  }
}

interface Pulled {
  cursor: string;
  rows: Row[];
}

/** The rows of a table changed in the cloud since its pull cursor. */
async function fetchPull(ctx: SyncContext, userId: string, t: TableDef): Promise<Pulled> {
  const cursor = readCursor(await ctx.cursor(pullCursorKey(t.name)));
  return { cursor, rows: await fetchChanged(ctx, userId, t.name, pullSelect(t), cursor) };
}

/**
 * Keeps only the rows whose stored version would differ from what this pass just sent, and adds
 * each row's `synced` flag (1 unless the row must go out again).
 */
function withoutEcho(rows: unknown[][], t: TableDef, echo: Echo, resend: (i: number) => boolean): unknown[][] {
  const sent = echo.get(t.name);
  const key = columnsOf(t).indexOf(t.key);
  const out: unknown[][] = [];
  rows.forEach((values, i) => {
    if (sent && sent.size > 0 && sent.get(values[key] as string) === JSON.stringify(values)) return;
    values.push(resend(i) ? 0 : 1);
    out.push(values);
  });
  return out;
}

/** Stores a table's pulled rows; pulled rows belong to the local user, whatever the cloud row says. */
async function storeTable(
  ctx: SyncContext,
  userId: string,
  t: TableDef,
  { cursor, rows }: Pulled,
  echo: Echo,
  envelopes: Envelopes,
): Promise<boolean> {
  if (rows.length === 0) return false;
  const { on, key } = ctx.sealing();
  const opened = await Promise.all(rows.map((row) => openRow(key, t, row, envelopes)));
  // A row that reached an encrypted account in the clear (written by a device or client that did
  // not seal it) is stored and goes out again, sealed, with the next push.
  const resealed = sealable(t) && on && key !== null;
  const kept: Row[] = [];
  const inClear: boolean[] = [];
  rows.forEach((row, i) => {
    if (opened[i] !== "clear" && opened[i] !== "opened") return;
    kept.push(row);
    inClear.push(opened[i] === "clear" && resealed);
  });
  // A tag colour is stored only in the form the views can draw safely.
  const columns = columnsOf(t);
  const colours = new Set(columns.filter((c) => t.columns[c]!.kind === "colour"));
  const value = (r: Row, c: string) => (c === "user_id" ? userId : colours.has(c) ? tagColor(r[c]) : (r[c] ?? null));
  const values = kept.map((r) => columns.map((c) => value(r, c)));
  await storeRows(
    ctx,
    t,
    withoutEcho(values, t, echo, (i) => inClear[i]!),
  );
  // Rows held back while locked are passed by the cursor; this mark fetches them again on unlock.
  if (opened.includes("locked")) await ctx.setCursor(SKIPPED_SEALED_KEY, "1");
  const top = newest(cursor, kept);
  if (top) await ctx.setCursor(pullCursorKey(t.name), top);
  return true;
}

type Settled<T> = { ok: true; value: T } | { ok: false; error: unknown };
const settle = <T>(p: Promise<T>): Promise<Settled<T>> =>
  p.then(
    (value) => ({ ok: true as const, value }),
    (error: unknown) => ({ ok: false as const, error }),
  );
async function take<T>(p: Promise<Settled<T>>): Promise<T> {
  const r = await p;
  if (!r.ok) throw r.error;
  return r.value;
}

/** Each table's pull, as it was asked for. */
type Pulls = Map<SyncedTable, Promise<Settled<Pulled>>>;

/**
 * The pulls only read until they store: the cloud is asked for all tables at once, and they are
 * stored in order, so that the first failure ends the pass as if they had run one after another.
 */
function fetchPulls(ctx: SyncContext, userId: string, keep: Keep): Pulls {
  return new Map(SYNCED_TABLES.map((t) => [t.name, keep(settle(fetchPull(ctx, userId, t)))]));
}

/** Each table's outbox, in the order of the tables. */
function selectOutboxes(ctx: SyncContext, userId: string): Promise<Outbox[]> {
  return Promise.all(SYNCED_TABLES.map((t) => selectOutbox(ctx, userId, t)));
}

/**
 * Pushes the tables in order. Each table's rows are marked before the next table goes out; the
 * last marking is still running when this returns.
 */
async function pushAll(push: Push, outboxes: Outbox[]): Promise<Sent> {
  let marking = NOTHING_SENT.marked;
  for (const [i, t] of SYNCED_TABLES.entries()) {
    await marking;
    marking = (await sendTable(push, t, outboxes[i]!)).marked;
  }
  return { marked: marking };
}

/** Push every table, then pull every table; true when a pull received rows. */
export async function runPass(ctx: SyncContext, userId: string): Promise<boolean> {
  // A pass that fails keeps no request running behind it: an answer landing after the pass has
  // ended would overlap the next one.
  const asked: Promise<Settled<unknown>>[] = [];
  const keep: Keep = (p) => {
    asked.push(p);
    return p;
  };
  try {
    return await passWith(ctx, userId, keep);
  } finally {
    await Promise.all(asked);
  }
}

type Keep = <T>(p: Promise<Settled<T>>) => Promise<Settled<T>>;

async function passWith(ctx: SyncContext, userId: string, keep: Keep): Promise<boolean> {
  const echo: Echo = new Map();
  const envelopes: Envelopes = new Map();
  // Local reads go out together with the encryption check; the sends then run in order and the
  // first failure ends the pass.
  const sealing = keep(settle(ctx.ensureSealing(userId)));
  const [outboxes, refused] = await Promise.all([
    selectOutboxes(ctx, userId),
    refusedVersions(ctx.bridge, ctx.db, userId),
  ]);
  const push: Push = { ctx, userId, echo, envelopes, refused, renamed: new Map(), reId: true };
  // With nothing to send, the pulls need not wait for the check: they store only after it, and
  // are asked again if it moved their cursors back.
  const idle = SYNCED_TABLES.every((t, i) => notHeld(push, t, outboxes[i]!).rows.length === 0);
  let pulls = idle ? fetchPulls(ctx, userId, keep) : null;
  if (await take(sealing)) pulls = null;
  let { marked } = await pushAll(push, outboxes);
  // Rows that took a fresh id, and what follows them, go out once more in this pass; a second
  // refusal of one of them is kept like any other.
  if (push.renamed.size > 0) {
    await marked;
    push.reId = false;
    ({ marked } = await pushAll(push, await selectOutboxes(ctx, userId)));
  }
  // The last marking runs while the cloud is asked for changes; nothing is stored before it ends.
  pulls ??= fetchPulls(ctx, userId, keep);
  await marked;
  let pulled = false;
  for (const t of SYNCED_TABLES) {
    if (await storeTable(ctx, userId, t, await take(pulls.get(t.name)!), echo, envelopes)) pulled = true;
  }
  return pulled;
}

/**
 * Drops a refused change: the row takes the cloud's version where the cloud has one, else it stays
 * as it is here, marked synchronised without being sent (nothing is lost, and a later edit goes out
 * as usual). Only the very version refused is dropped; an edit made since is a change of its own.
 * The row is read without its change number, so no pull cursor moves.
 */
export async function takeCloudVersion(
  ctx: SyncContext,
  userId: string,
  table: SyncedTable,
  key: string,
  rev: number,
): Promise<void> {
  const t = tableDef(table);
  const { data, error } = await ctx.cloud().from(table).select(pullSelect(t)).eq("user_id", userId).eq(t.key, key);
  if (error) throw new Error(`pull ${table}: ${error.message}`);
  await ctx.bridge.execute(ctx.db, `UPDATE ${table} SET synced=1 WHERE ${t.key}=? AND user_id=? AND ${REV}=?`, [
    key,
    userId,
    rev,
  ]);
  const pulled = { cursor: "", rows: (data ?? []) as unknown as Row[] };
  await storeTable(ctx, userId, t, pulled, new Map(), new Map());
}
