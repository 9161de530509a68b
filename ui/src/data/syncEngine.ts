// One sync pass: push every unsynchronised local row, then pull what changed in the cloud since
// each table's cursor. Runs on the interface's thread; `syncing` keeps it to one pass at a time.
//
// The pull cursor is the cloud's own change number (`sync_seq`, drawn by a trigger on every insert
// and update), never a time a device wrote: clocks differ, and edits made earlier are often pushed
// later. The cloud draws the numbers of one account in commit order, so a cursor never passes a row
// that is not yet visible (see the migration that adds the column).
import type { SupabaseClient } from "@supabase/supabase-js";

import type { SqlBridge } from "./bridge";
import { ENCRYPTED_FIELDS, open, seal } from "./envelope";
import { CATEGORY_COLUMNS, CONTACT_COLUMNS, REMINDER_COLUMNS } from "./records";
import { tagColor } from "./tagColor";
import type { WriteLog } from "./writeLog";

/** SQLite's limit on parameters in one statement. */
const MAX_PARAMS = 32766;
/**
 * Rows per upsert. A push goes out in steps of this size and marks each step synchronised as it
 * lands, so that a first push of thousands of rows shows the pending count falling while it runs.
 */
export const PUSH_BATCH = 1000;
/** What a reminder pass sends and asks for: its columns but the owner, which is always the local user. */
const REMINDER_FIELDS = REMINDER_COLUMNS.filter((c) => c !== "user_id");
const SEQ = "sync_seq";

/** Where a table's pull cursor is kept in `sync_meta`. */
export const pullCursorKey = (table: string) => `pull_seq_${table}`;
/** Set while sealed rows were passed over for want of a key; they are fetched again once one is held. */
export const SKIPPED_SEALED_KEY = "e2ee_skipped";

type Row = Record<string, unknown>;
/**
 * What a pass pushed and marked synchronised, per table: key → the row's values as sent (before
 * sealing). Those rows come straight back in the same pass's pull; where the cloud's version is
 * exactly what was sent, storing it again would change nothing, so it is not stored.
 */
type Echo = Map<string, Map<string, string>>;
/**
 * The envelopes a pass sealed, per table: id → the envelope, its key and the fields sealed in it.
 * The pass's pull brings them straight back; opening one would only give those fields again.
 */
type Envelopes = Map<string, Map<string, { enc: string; key: CryptoKey; fields: Row }>>;

const fingerprint = (row: Row, columns: readonly string[]) => JSON.stringify(columns.map((c) => row[c] ?? null));
type SealedTable = keyof typeof ENCRYPTED_FIELDS;

export interface SyncContext {
  bridge: SqlBridge;
  db: string;
  cloud(): SupabaseClient;
  writes: WriteLog;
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

/** Marks the sent rows synchronised, leaving out any row written after the push selected it. */
async function markSent(ctx: SyncContext, table: string, key: string, ids: string[], since: number) {
  const settled = ids.filter((id) => !ctx.writes.touchedSince(table, id, since));
  for (const part of chunks(settled, MAX_PARAMS)) {
    await ctx.bridge.execute(
      ctx.db,
      `UPDATE ${table} SET synced=1 WHERE ${key} IN (${part.map(() => "?").join(",")})`,
      part,
    );
  }
  return settled;
}

async function sealRow(key: CryptoKey, table: SealedTable, row: Row, envelopes: Envelopes): Promise<Row> {
  const sealed: Row = {};
  for (const field of ENCRYPTED_FIELDS[table]) {
    sealed[field] = row[field] ?? null;
    row[field] = null;
  }
  const enc = await seal(key, sealed);
  row.enc = enc;
  envelopes.get(table)?.set(row.id as string, { enc, key, fields: sealed });
  return row;
}

/** The unsynchronised rows of a table, with the moment they were selected. */
interface Outbox {
  since: number;
  rows: Row[];
}

async function selectOutbox(ctx: SyncContext, userId: string, table: string, columns: readonly string[]) {
  const since = ctx.writes.now();
  const rows = await ctx.bridge.select<Row>(
    ctx.db,
    `SELECT ${columns.join(",")} FROM ${table} WHERE user_id=? AND synced=0`,
    [userId],
  );
  return { since, rows };
}

/** Adds what a push step marked synchronised to the pass's echo of that table. */
function remember(echo: Echo, table: string, settled: string[], sent: Map<string, string>) {
  const known = echo.get(table) ?? new Map<string, string>();
  for (const id of settled) known.set(id, sent.get(id)!);
  echo.set(table, known);
}

/** What a send leaves running once the cloud has the rows: marking them synchronised. */
interface Sent {
  marked: Promise<void>;
}
const NOTHING_SENT: Sent = { marked: Promise.resolve() };

/**
 * Sends an outbox in steps, each step going out while the one before it is being marked. A failed
 * step ends the push once the markings under way have ended; the steps before it stay done.
 */
async function sendSteps(rows: Row[], step: (rows: Row[]) => Promise<Sent>): Promise<Sent> {
  let marked = NOTHING_SENT.marked;
  try {
    for (const part of chunks(rows, PUSH_BATCH)) {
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

async function sendTable(
  ctx: SyncContext,
  table: SealedTable,
  columns: readonly string[],
  { since, rows }: Outbox,
  echo: Echo,
  envelopes: Envelopes,
): Promise<Sent> {
  if (rows.length === 0) return NOTHING_SENT;
  const { on, key } = ctx.sealing();
  // Locked: nothing that should be sealed may leave in the clear, so the rows wait.
  if (on && !key) return NOTHING_SENT;
  envelopes.set(table, new Map());
  return sendSteps(rows, (step) =>
    sendStep(ctx, table, columns, { since, rows: step }, echo, envelopes, on ? key : null),
  );
}

/** One step of a push: sealed with `key` when there is one, else in the clear. */
async function sendStep(
  ctx: SyncContext,
  table: SealedTable,
  columns: readonly string[],
  { since, rows }: Outbox,
  echo: Echo,
  envelopes: Envelopes,
  key: CryptoKey | null,
): Promise<Sent> {
  const ids = rows.map((r) => r.id as string);
  const outgoing = await Promise.all(
    rows.map((r) => (key ? sealRow(key, table, { ...r }, envelopes) : Promise.resolve({ ...r, enc: null }))),
  );
  const { error } = await ctx.cloud().from(table).upsert(arrayBody(outgoing), { onConflict: "id" });
  if (error) throw new Error(`push ${table}: ${error.message}`);
  const sent = new Map(rows.map((r) => [r.id as string, fingerprint(r, columns)]));
  const marked = markSent(ctx, table, "id", ids, since).then((settled) => remember(echo, table, settled, sent));
  return { marked };
}

async function sendReminders(ctx: SyncContext, userId: string, { since, rows }: Outbox, echo: Echo): Promise<Sent> {
  if (rows.length === 0) return NOTHING_SENT;
  return sendSteps(rows, (step) => sendReminderStep(ctx, userId, { since, rows: step }, echo));
}

async function sendReminderStep(ctx: SyncContext, userId: string, { since, rows }: Outbox, echo: Echo): Promise<Sent> {
  const outgoing = rows.map((r) => ({
    user_id: userId,
    contact_id: r.contact_id,
    frequency_days: r.frequency_days,
    enabled: r.enabled,
    updated_at: r.updated_at,
    deleted_at: r.deleted_at,
  }));
  const { error } = await ctx
    .cloud()
    .from("reminders")
    .upsert(arrayBody(outgoing), { onConflict: "user_id,contact_id" });
  if (error) throw new Error(`push reminders: ${error.message}`);
  const sent = new Map(outgoing.map((r) => [r.contact_id as string, fingerprint(r, REMINDER_COLUMNS)]));
  const ids = rows.map((r) => r.contact_id as string);
  const marked = markSent(ctx, "reminders", "contact_id", ids, since).then((settled) =>
    remember(echo, "reminders", settled, sent),
  );
  return { marked };
}

/** A pulled row: in the clear, opened, held back for want of a key, or not openable with it. */
type Opened = "clear" | "opened" | "locked" | "bad";

function fillSealed(table: SealedTable, row: Row, fields: Row): Opened {
  for (const field of ENCRYPTED_FIELDS[table]) row[field] = fields[field] ?? null;
  return "opened";
}

/** Fills a pulled row's sealed fields from its envelope. */
async function openRow(key: CryptoKey | null, table: SealedTable, row: Row, envelopes: Envelopes): Promise<Opened> {
  if (!row.enc) return "clear";
  if (!key) return "locked";
  // The very envelope this pass sealed with this key opens to the fields it sealed.
  const own = envelopes.get(table)?.get(row.id as string);
  if (own && own.enc === row.enc && own.key === key) return fillSealed(table, row, own.fields);
  try {
    const fields = (await open(key, row.enc as string)) as Row | null;
    if (typeof fields !== "object" || fields === null) return "bad";
    return fillSealed(table, row, fields);
  } catch {
    return "bad";
  }
}

/**
 * Stores pulled rows many per statement; each row's last value is its `synced` flag. A local row
 * that is unsynchronised at that moment keeps its content: the local change wins and goes out with
 * a later push.
 */
async function storeRows(
  ctx: SyncContext,
  table: string,
  columns: readonly string[],
  key: string,
  update: readonly string[],
  rows: unknown[][],
) {
  const assignments = update.map((c) => `${c}=excluded.${c}`).join(",");
  const rowSql = `(${columns.map(() => "?").join(",")},?)`;
  for (const part of chunks(rows, Math.floor(MAX_PARAMS / (columns.length + 1)))) {
    await ctx.bridge.execute(
      ctx.db,
      `INSERT INTO ${table} (${columns.join(",")},synced) VALUES ${part.map(() => rowSql).join(",")} ` +
        `ON CONFLICT(${key}) DO UPDATE SET ${assignments}, synced=excluded.synced WHERE ${table}.synced=1`,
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
async function fetchPull(ctx: SyncContext, userId: string, table: string, select: string): Promise<Pulled> {
  const cursor = readCursor(await ctx.cursor(pullCursorKey(table)));
  return { cursor, rows: await fetchChanged(ctx, userId, table, select, cursor) };
}

/**
 * Keeps only the rows whose stored version would differ from what this pass just sent, and adds
 * each row's `synced` flag (1 unless the row must go out again).
 */
function withoutEcho(rows: unknown[][], table: string, echo: Echo, resend: (i: number) => boolean): unknown[][] {
  const sent = echo.get(table);
  const out: unknown[][] = [];
  rows.forEach((values, i) => {
    if (sent && sent.size > 0 && sent.get(values[0] as string) === JSON.stringify(values)) return;
    values.push(resend(i) ? 0 : 1);
    out.push(values);
  });
  return out;
}

async function storeTable(
  ctx: SyncContext,
  table: SealedTable,
  columns: readonly string[],
  { cursor, rows }: Pulled,
  echo: Echo,
  envelopes: Envelopes,
): Promise<boolean> {
  if (rows.length === 0) return false;
  const { on, key } = ctx.sealing();
  const opened = await Promise.all(rows.map((row) => openRow(key, table, row, envelopes)));
  // A row that reached an encrypted account in the clear (written by a device or client that did
  // not seal it) is stored and goes out again, sealed, with the next push.
  const kept: Row[] = [];
  const inClear: boolean[] = [];
  rows.forEach((row, i) => {
    if (opened[i] !== "clear" && opened[i] !== "opened") return;
    kept.push(row);
    inClear.push(opened[i] === "clear" && on && key !== null);
  });
  // A tag colour is stored only in the form the views can draw safely.
  const values = kept.map((r) => columns.map((c) => (c === "color" ? tagColor(r[c]) : (r[c] ?? null))));
  await storeRows(
    ctx,
    table,
    columns,
    "id",
    columns.filter((c) => c !== "id"),
    withoutEcho(values, table, echo, (i) => inClear[i]!),
  );
  // Rows held back while locked are passed by the cursor; this mark fetches them again on unlock.
  if (opened.includes("locked")) await ctx.setCursor(SKIPPED_SEALED_KEY, "1");
  const top = newest(cursor, kept);
  if (top) await ctx.setCursor(pullCursorKey(table), top);
  return true;
}

async function storeReminders(ctx: SyncContext, userId: string, { cursor, rows }: Pulled, echo: Echo) {
  if (rows.length === 0) return false;
  // Pulled reminders belong to the local user, whatever the cloud row says.
  const values = rows.map((r) => [
    r.contact_id,
    userId,
    r.frequency_days,
    r.enabled,
    r.updated_at ?? null,
    r.deleted_at ?? null,
  ]);
  await storeRows(
    ctx,
    "reminders",
    REMINDER_COLUMNS,
    "contact_id",
    ["frequency_days", "enabled", "updated_at", "deleted_at"],
    withoutEcho(values, "reminders", echo, () => false),
  );
  const top = newest(cursor, rows);
  if (top) await ctx.setCursor(pullCursorKey("reminders"), top);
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

interface Pulls {
  contacts: Promise<Settled<Pulled>>;
  tags: Promise<Settled<Pulled>>;
  reminders: Promise<Settled<Pulled>>;
}

/**
 * The pulls only read until they store: the cloud is asked for all three at once, and they are
 * stored in order, so that the first failure ends the pass as if they had run one after another.
 */
function fetchPulls(ctx: SyncContext, userId: string): Pulls {
  return {
    contacts: settle(fetchPull(ctx, userId, "contacts", `${CONTACT_COLUMNS.join(",")},enc`)),
    tags: settle(fetchPull(ctx, userId, "rel_categories", `${CATEGORY_COLUMNS.join(",")},enc`)),
    reminders: settle(fetchPull(ctx, userId, "reminders", REMINDER_FIELDS.join(","))),
  };
}

/** Push all three tables, then pull all three; true when a pull received rows. */
export async function runPass(ctx: SyncContext, userId: string): Promise<boolean> {
  const echo: Echo = new Map();
  const envelopes: Envelopes = new Map();
  // Local reads go out together with the encryption check; the sends then run in order and the
  // first failure ends the pass.
  const sealing = settle(ctx.ensureSealing(userId));
  const [contactsOut, tagsOut, remindersOut] = await Promise.all([
    selectOutbox(ctx, userId, "contacts", CONTACT_COLUMNS),
    selectOutbox(ctx, userId, "rel_categories", CATEGORY_COLUMNS),
    selectOutbox(ctx, userId, "reminders", REMINDER_FIELDS),
  ]);
  // With nothing to send, the pulls need not wait for the check: they store only after it, and
  // are asked again if it moved their cursors back.
  const idle = [contactsOut, tagsOut, remindersOut].every((out) => out.rows.length === 0);
  let pulls = idle ? fetchPulls(ctx, userId) : null;
  if (await take(sealing)) pulls = null;
  // Each table's rows are marked before the next table goes out; the last marking runs while the
  // cloud is asked for changes, and nothing is stored before it has ended.
  let marking = NOTHING_SENT.marked;
  const send = async (next: () => Promise<Sent>) => {
    await marking;
    marking = (await next()).marked;
  };
  await send(() => sendTable(ctx, "contacts", CONTACT_COLUMNS, contactsOut, echo, envelopes));
  await send(() => sendTable(ctx, "rel_categories", CATEGORY_COLUMNS, tagsOut, echo, envelopes));
  await send(() => sendReminders(ctx, userId, remindersOut, echo));
  const { contacts, tags, reminders } = pulls ?? fetchPulls(ctx, userId);
  await marking;
  const pulledContacts = await storeTable(ctx, "contacts", CONTACT_COLUMNS, await take(contacts), echo, envelopes);
  const pulledTags = await storeTable(ctx, "rel_categories", CATEGORY_COLUMNS, await take(tags), echo, envelopes);
  const pulledReminders = await storeReminders(ctx, userId, await take(reminders), echo);
  return pulledContacts || pulledTags || pulledReminders;
}
