// The cloud stops in the middle of a pass: its PostgreSQL (an immediate shutdown, as at a crash) or
// its backend process (killed), while a device pushes and while it pulls, ten times each. Every time
// the device keeps every local edit, `lastSyncError` names the step that failed, the pending count
// is exactly what did not go, and once the cloud is back one pass leaves the device and the cloud
// holding the same rows, field by field. The seed is printed; KITHRA_SEED replays the edits and the
// requests the outages hit, KITHRA_OUTAGES sets how many times each (10).
import { createClient } from "@supabase/supabase-js";
import { afterAll, beforeAll, expect, test, vi } from "vitest";

import { clientOptions, freePort, PASSWORD, signIn, signUp, startTestCloud, type TestCloud } from "./cloudHarness";
import { cloudSnapshot, deviceSnapshot, type Snapshot } from "./compare";
import { startDevice, type Device } from "./devices";
import { random } from "./seeded";

const SEED = Number(process.env.KITHRA_SEED || Math.floor(Math.random() * 2 ** 31));
const TIMES = Number(process.env.KITHRA_OUTAGES || 10);
const ORDER = ["contacts", "rel_categories", "reminders"] as const;
type Table = (typeof ORDER)[number];

/**
 * The device's way to the cloud: every table request is noted with its answer's status (0: no
 * answer), and an armed trap runs an outage just before the request it waits for goes out.
 */
interface Trap {
  armed: { method: string; table: Table | null; nth: number; outage: () => Promise<void> } | null;
  seen: { method: string; table: string; status: number }[];
}

function trappedFetch(trap: Trap): typeof fetch {
  return async (input, init) => {
    const url = new URL(input instanceof Request ? input.url : input.toString());
    const method = (init?.method ?? (input instanceof Request ? input.method : "GET")).toUpperCase();
    const table = /^\/rest\/v1\/(\w+)$/.exec(url.pathname)?.[1];
    const armed = trap.armed;
    // The encryption check that opens each pass reads e2ee_config; the outages wait for the tables.
    if (armed && table && ORDER.includes(table as Table) && method === armed.method) {
      if ((armed.table === null || armed.table === table) && --armed.nth === 0) {
        trap.armed = null;
        await armed.outage();
      }
    }
    try {
      const res = await fetch(input, init);
      if (table) trap.seen.push({ method, table, status: res.status });
      return res;
    } catch (e) {
      if (table) trap.seen.push({ method, table, status: 0 });
      throw e;
    }
  };
}

const rnd = random(SEED);
const trap: Trap = { armed: null, seen: [] };
let cloud: TestCloud;
let userId: string;
let A: Device;
let B: Device;
/** What A wrote, by table and row: the values the rows must hold. */
const written = new Map<Table, Map<string, Record<string, unknown>>>(ORDER.map((t) => [t, new Map()]));
/** A's rows written since its last whole pass. */
const dirty = new Map<Table, Set<string>>(ORDER.map((t) => [t, new Set()]));
const tally = { outages: 0, compared: 0 };
let n = 0;

beforeAll(async () => {
  console.log(`outage seed ${SEED} (replay with KITHRA_SEED=${SEED})`);
  // Each failed pass is logged as a warning; the test reads the failure from lastSyncError.
  vi.spyOn(console, "warn").mockImplementation(() => {});
  cloud = await startTestCloud(await freePort());
  const account = await signUp(cloud);
  userId = account.userId;
  const client = createClient(cloud.url, cloud.anonKey, clientOptions({ global: { fetch: trappedFetch(trap) } }));
  const { error } = await client.auth.signInWithPassword({ email: account.email, password: PASSWORD });
  if (error) throw new Error(error.message);
  A = await startDevice(client);
  B = await startDevice(await signIn(cloud, account.email));
}, 120_000);

afterAll(async () => {
  console.log(`outages: ${tally.outages} survived, ${tally.compared} rows compared field by field`);
  for (const d of [A, B]) await d?.serve.stop();
  await cloud?.stop();
});

function note(table: Table, id: string, fields: Record<string, unknown>) {
  written.get(table)!.set(id, { ...written.get(table)!.get(id), ...fields });
  dirty.get(table)!.add(id);
}

/** A few edits on A, in every table: new contacts, changed ones, a tag, a reminder. */
async function editOnA() {
  const contacts = [...written.get("contacts")!.keys()];
  for (let k = 0, count = 1 + rnd.int(4); k < count; k++) {
    const id = `a-${SEED}-${++n}`;
    await A.ds.createContact(userId, { id, name: `A ${n}` });
    note("contacts", id, { name: `A ${n}` });
  }
  for (let k = 0, count = Math.min(contacts.length, rnd.int(4)); k < count; k++) {
    const id = rnd.pick(contacts);
    await A.ds.updateContact(userId, id, { company: `edit ${++n}` });
    note("contacts", id, { company: `edit ${n}` });
  }
  const tags = [...written.get("rel_categories")!.keys()];
  const tag = tags.length > 0 && rnd.next() < 0.5 ? rnd.pick(tags) : `t-${SEED}-${++n}`;
  if (written.get("rel_categories")!.has(tag)) await A.ds.updateCategory(userId, tag, { name: `tag ${++n}` });
  else await A.ds.createCategory(userId, { id: tag, name: `tag ${++n}`, color: "#4f7cff", sort: 0 });
  note("rel_categories", tag, { name: `tag ${n}` });
  const remind = rnd.pick([...written.get("contacts")!.keys()]);
  await A.ds.setReminder(userId, remind, { frequency_days: ++n, enabled: 1 });
  note("reminders", remind, { frequency_days: n });
}

/** Another device's edits, already in the cloud, for A's pull to bring. */
async function editOnB() {
  const id = `b-${SEED}-${++n}`;
  await B.ds.createContact(userId, { id, name: `B ${n}` });
  await B.ds.createCategory(userId, { id: `bt-${SEED}-${n}`, name: `B tag ${n}`, color: "#e0504f", sort: 1 });
  await B.ds.sync(userId);
}

/** Each of A's edits is in `snapshot` as it was written. */
function everyEditIn(snapshot: Snapshot, where: string) {
  for (const table of ORDER) {
    const key = table === "reminders" ? "contact_id" : "id";
    const rows = new Map(snapshot[table]!.map((r) => [r[key] as string, r]));
    for (const [id, fields] of written.get(table)!) {
      expect(rows.get(id), `${where}: ${table} ${id}`).toMatchObject(fields);
    }
  }
}

/** A's rows marked synchronised hold what the cloud holds; the others are what is pending. */
async function pendingIsWhatDidNotGo(expected: number) {
  expect(await A.ds.pendingCount(userId)).toBe(expected);
  const inCloud = await cloudSnapshot(cloud, userId);
  for (const table of ORDER) {
    const key = table === "reminders" ? "contact_id" : "id";
    const cloudRows = new Map(inCloud[table]!.map((r) => [r[key], r]));
    const rows = await A.sql(`SELECT ${key} AS k, synced FROM ${table} WHERE user_id=?`, [userId]);
    const local = new Map((await deviceSnapshot(A, userId))[table]!.map((r) => [r[key], r]));
    for (const { k, synced } of rows) {
      const same = JSON.stringify(cloudRows.get(k)) === JSON.stringify(local.get(k));
      // The outage came before its request went out, so nothing pending reached the cloud.
      expect(synced === 1, `${table} ${String(k)}: synchronised flag against the cloud`).toBe(same);
    }
  }
}

/** Each outage, how it ends and starts, and what the device is told while it lasts. */
const OUTAGES = {
  database: {
    stop: () => cloud.stopDatabase(),
    start: () => cloud.startDatabase(),
    says: "the database is (unavailable|busy); try again",
  },
  backend: { stop: () => cloud.killBackend(), start: () => cloud.startBackend(), says: "TypeError: fetch failed" },
};

for (const what of ["database", "backend"] as const) {
  for (const during of ["push", "pull"] as const) {
    test(`the ${what} stops in the middle of a ${during}, ${TIMES} times: nothing is lost and one pass evens out`, async () => {
      for (let time = 1; time <= TIMES; time++) {
        const why = `${what} during a ${during}, time ${time}, seed ${SEED}`;
        await editOnB();
        await editOnA();
        const pendingBefore = ORDER.map((t) => dirty.get(t)!.size);
        // A push sends the three tables in order, one request each; a pull asks for all three together.
        const push = rnd.int(ORDER.length);
        trap.seen = [];
        trap.armed =
          during === "push"
            ? { method: "POST", table: null, nth: push + 1, outage: OUTAGES[what].stop }
            : { method: "GET", table: rnd.pick([...ORDER]), nth: 1, outage: OUTAGES[what].stop };

        // A pass as the interface's refresh runs it: the failure is kept, the local rows are read.
        await A.ds.load(userId);
        expect(trap.armed, `${why}: the outage came`).toBeNull();
        const failed =
          during === "push"
            ? ORDER[push]
            : ORDER.find((t) =>
                trap.seen.some((s) => s.method === "GET" && s.table === t && (s.status === 0 || s.status >= 400)),
              );
        expect(A.ds.lastSyncError(), `${why}; requests ${JSON.stringify(trap.seen)}`).toMatch(
          new RegExp(`^${during} ${failed}: ${OUTAGES[what].says}$`),
        );
        everyEditIn(await deviceSnapshot(A, userId), why);
        // What the push did not reach stays pending; a failed pull leaves nothing pending.
        const expected = during === "push" ? pendingBefore.slice(push).reduce((a, b) => a + b, 0) : 0;
        expect(await A.ds.pendingCount(userId), why).toBe(expected);

        await OUTAGES[what].start();
        await pendingIsWhatDidNotGo(expected);
        await A.ds.sync(userId);
        expect(await A.ds.pendingCount(userId), why).toBe(0);
        const [local, inCloud] = [await deviceSnapshot(A, userId), await cloudSnapshot(cloud, userId)];
        expect(local, why).toEqual(inCloud);
        everyEditIn(inCloud, why);
        for (const t of ORDER) dirty.get(t)!.clear();
        tally.outages++;
        tally.compared += ORDER.reduce((sum, t) => sum + local[t]!.length, 0);
      }
    }, 600_000);
  }
}
