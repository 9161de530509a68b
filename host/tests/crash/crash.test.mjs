// Kithra killed (SIGKILL) at random moments: while page script writes through the interface's data
// layer, and while a sync pass of that data layer runs against a throwaway local cloud. After each
// kill the window starts again on the same data folder and finds the database whole, every write the
// page saw succeed, and a pending count of exactly the rows not yet synchronised; after a kill during
// a pass, the next pass sends everything and leaves the device and the cloud holding the same rows,
// field by field. KITHRA_CRASH_RUNS runs (20), half of each kind; the seed is printed and
// KITHRA_SEED replays the same writes and kill points.
import assert from "node:assert/strict";
import { readdirSync, readFileSync } from "node:fs";
import { after, before, test } from "node:test";

import { startDriver, tempHome, waitUntil } from "../desktop/harness.mjs";
import { CLOUD_PORT, startCloud } from "../journeys/cloud.mjs";
import { install } from "./inPage.mjs";
import { Ledger, random } from "./ledger.mjs";

const RUNS = Number(process.env.KITHRA_CRASH_RUNS || 20);
const SEED = Number(process.env.KITHRA_SEED || Math.floor(Math.random() * 2 ** 31));
/** Writes sent together, each on a row of its own. */
const BATCH = 6;
const CLOUD_URL = `http://127.0.0.1:${CLOUD_PORT}`;
const { KITHRA_SUPABASE_ANON_KEY: ANON_KEY } = JSON.parse(
  readFileSync(new URL("../../../cloud/local-defaults.json", import.meta.url), "utf8"),
);
const KEYS = { contacts: "id", rel_categories: "id", reminders: "contact_id" };

const rnd = random(SEED);
const ledger = new Ledger(rnd, `s${SEED}`);
const tally = { kills: 0, duringPass: 0, seen: 0, inDoubt: 0, compared: 0 };
let cloud;
let home;
let driver;
let session;
let page;
let account;
/** How long the last whole pass took: kills during a pass fall within about that much of its start. */
let passMs = 1000;

const sleep = (ms) => new Promise((r) => setTimeout(r, Math.max(0, ms)));

/** The kithra process the driver started last (its live child). */
function kithraPid() {
  for (const task of readdirSync(`/proc/${driver.pid}/task`)) {
    const children = readFileSync(`/proc/${driver.pid}/task/${task}/children`, "utf8").split(" ").filter(Boolean);
    for (const pid of children) {
      try {
        if (/^\d+ \(kithra\) [^ZX]/.test(readFileSync(`/proc/${pid}/stat`, "utf8"))) return Number(pid);
      } catch {
        // gone meanwhile
      }
    }
  }
  throw new Error("no kithra process is running");
}

async function gone(pid) {
  await waitUntil(() => {
    try {
      return /^\d+ \(kithra\) [ZX]/.test(readFileSync(`/proc/${pid}/stat`, "utf8"));
    } catch {
      return true;
    }
  }, `kithra ${pid} to end after SIGKILL`);
}

/** Starts kithra on the data folder and installs the data layer in its page, as the account. */
async function start() {
  session = await driver.open();
  await session.waitForLoad();
  page = await install(session);
  await page.call("open", { url: CLOUD_URL, anonKey: ANON_KEY, session: account.session });
}

/** The account's rows as the cloud holds them (asked in one query), by table, keyed like the local ones. */
async function cloudRows(columns) {
  const tables = Object.keys(KEYS).map(
    (t) =>
      `(SELECT coalesce(json_agg(json_build_object(${columns[t].map((c) => `'${c}', ${c}`).join(", ")})), '[]') ` +
      `FROM public.${t} WHERE user_id = $1) AS ${t}`,
  );
  const [found] = await cloud.sql(`SELECT ${tables.join(", ")}`, [account.id]);
  return Object.fromEntries(Object.entries(KEYS).map(([t, key]) => [t, new Map(found[t].map((r) => [r[key], r]))]));
}

/** A local row without its synchronised flag, in the column order the cloud's rows have. */
const content = (row, columns) => Object.fromEntries(columns.map((c) => [c, row[c]]));

/** Writes batches until a random moment, then kills kithra; with `pass`, a sync pass starts first. */
async function writeAndKill(run, pass) {
  const pid = kithraPid();
  const passAfter = Math.floor(rnd() * 3);
  const delay = pass ? rnd() * Math.min(passMs, 2500) : 100 + rnd() * 900;
  let killAt = pass ? null : Date.now() + delay;
  let passState = null;
  for (let b = 0; ; b++) {
    if (pass && b === passAfter) {
      await page.call("startSync");
      killAt = Date.now() + delay;
      passState = "running";
    }
    const ops = ledger.batch(BATCH);
    const writing = page.call("write", ops);
    const answer = await Promise.race([writing, killAt === null ? new Promise(() => {}) : sleep(killAt - Date.now())]);
    if (answer === undefined) {
      process.kill(pid, "SIGKILL");
      ledger.inDoubt(ops);
      tally.kills++;
      tally.inDoubt += ops.length;
      if (passState === "running") tally.duringPass++;
      // The driver answers for the lost window in its own time; nothing waits on it.
      writing.catch(() => {});
      await gone(pid);
      // The driver keeps one session at a time: end the lost window's.
      await session.close().catch(() => {});
      return { batches: b, delay: Math.round(delay), passState };
    }
    assert.deepEqual(
      answer.outcomes,
      ops.map(() => "ok"),
      `run ${run}: writes failed`,
    );
    ledger.succeeded(ops);
    tally.seen += ops.length;
    passState = answer.pass;
  }
}

/** After a restart: a whole file, every write seen, and rows marked synchronised as the cloud has them. */
async function checkStore(run) {
  const { integrity, rows: local, pending } = await page.call("state");
  assert.deepEqual(integrity, ["ok"], `run ${run}: integrity_check`);
  assert.deepEqual(ledger.check(local), [], `run ${run} (seed ${SEED}): the store after the kill`);
  const inCloud = await cloudRows(local.columns);
  let unsynced = 0;
  for (const table of Object.keys(KEYS)) {
    for (const row of local[table]) {
      if (row.synced === 0) {
        unsynced++;
        continue;
      }
      // Marked synchronised: the cloud must hold it as it is here, or a change would never go out.
      assert.deepEqual(
        inCloud[table].get(row[KEYS[table]]),
        content(row, local.columns[table]),
        `run ${run}: ${table} ${row[KEYS[table]]} is marked synchronised but differs from the cloud`,
      );
      tally.compared++;
    }
  }
  assert.equal(pending, unsynced, `run ${run}: pendingCount against the rows not marked synchronised`);
  return pending;
}

/** One pass sends everything; the device and the cloud then hold the same rows, field by field. */
async function syncAndCompare(run) {
  const began = Date.now();
  assert.equal(await page.call("sync"), 0, `run ${run}: pending after the pass`);
  passMs = Date.now() - began;
  const local = await page.call("rows");
  assert.deepEqual(ledger.check(local), [], `run ${run} (seed ${SEED}): the store after the pass`);
  const inCloud = await cloudRows(local.columns);
  for (const table of Object.keys(KEYS)) {
    assert.equal(inCloud[table].size, local[table].length, `run ${run}: ${table} rows in the cloud`);
    for (const row of local[table]) {
      assert.deepEqual(inCloud[table].get(row[KEYS[table]]), content(row, local.columns[table]), `run ${run}`);
      tally.compared++;
    }
  }
  ledger.synced();
}

/** Contacts another device of the account made, straight into the cloud, for the next pass to bring. */
async function otherDevice(run) {
  const now = new Date().toISOString();
  for (let k = 0; k < 3; k++) {
    const id = `k-s${SEED}-${run}-${k}`;
    const name = `other device ${run}.${k}`;
    await cloud.sql(
      "INSERT INTO public.contacts (id, user_id, name, role, company, phone, created_at, updated_at) " +
        "VALUES ($1, $2, $3, '', '', '', $4, $4)",
      [id, account.id, name, now],
    );
    ledger.fromCloud("contacts", id, { name, company: "" });
  }
}

before(async () => {
  console.log(`crash seed ${SEED} (replay with KITHRA_SEED=${SEED}), ${RUNS} runs`);
  cloud = await startCloud();
  const res = await fetch(`${CLOUD_URL}/auth/v1/signup`, {
    method: "POST",
    headers: { apikey: ANON_KEY, "Content-Type": "application/json" },
    body: JSON.stringify({ email: `crash-${SEED}-${Date.now()}@example.test`, password: "Kithra-crash-1!" }),
  });
  const body = await res.json();
  assert.ok(body.access_token, `sign-up: ${JSON.stringify(body)}`);
  account = { id: body.user.id, session: { ...body, expires_at: Math.floor(Date.now() / 1000) + body.expires_in } };
  home = tempHome();
  driver = await startDriver(home.env);
  await start();
});

after(async () => {
  console.log(
    `crash: ${tally.kills} kills survived (${tally.duringPass} while a pass ran), ${tally.seen} writes seen ` +
      `succeed and kept, ${tally.inDoubt} under way at a kill, ${tally.compared} rows compared with the cloud`,
  );
  driver?.kill();
  home?.remove();
  await cloud?.remove();
});

for (let run = 1; run <= RUNS; run++) {
  const pass = run % 2 === 0;
  test(`run ${run}: killed while ${pass ? "a sync pass runs" : "writing"}`, async () => {
    if (pass) await otherDevice(run);
    const kill = await writeAndKill(run, pass);
    await start();
    const pending = await checkStore(run);
    if (!pass) assert.equal(pending, ledger.unsynced.size, `run ${run}: pendingCount against the rows written`);
    else await syncAndCompare(run);
    console.log(
      `run ${run}: killed ${kill.delay} ms in, after ${kill.batches} batches (pass: ${kill.passState}); ${pending} pending`,
    );
  });
}
