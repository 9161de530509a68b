// Two windows on one database: two data layers over the same kithra.db, each with its own passes.
// What one window writes while the other's pass is pushing must not be marked as sent.
import { afterAll, beforeEach, expect, inject, test, vi } from "vitest";

import { createSqlBridge } from "../../src/data/bridge";
import { LocalDataSource } from "../../src/data/localDataSource";
import { LOCAL_DB, schemaStatements } from "../../src/data/localSchema";
import { newId } from "../../src/data/records";
import { cloudSql, signInWithFetch, signUp } from "./cloudHarness";
import { deviceSet, type Device } from "./devices";
import { startServeBridge, type ServeBridge } from "./serveBridge";

const cloud = inject("cloud");

const devices = deviceSet();
const seconds: ServeBridge[] = [];
afterAll(async () => {
  for (const s of seconds) await s.stop();
  await devices.stopAll();
});

const urlOf = (input: RequestInfo | URL) => (input instanceof Request ? input.url : input.toString());

/** A cloud client of the account whose first upsert to `table` waits until the test lets it go. */
async function heldClient(email: string) {
  const hold = { table: "", reached: false, release: () => {} };
  const client = await signInWithFetch(cloud, email, async (input, init) => {
    if (hold.table && init?.method === "POST" && urlOf(input).includes(`/rest/v1/${hold.table}?`)) {
      hold.table = "";
      const released = new Promise<void>((r) => (hold.release = r));
      hold.reached = true;
      await released;
    }
    return fetch(input, init);
  });
  return { client, hold };
}

let userId: string;
let first: Device;
let second: LocalDataSource;
let hold: Awaited<ReturnType<typeof heldClient>>["hold"];

beforeEach(async () => {
  const account = await signUp(cloud);
  userId = account.userId;
  const held = await heldClient(account.email);
  hold = held.hold;
  first = await devices.start(held.client);
  // The second window: a second process on the same data folder, with its own data layer.
  const host = await startServeBridge(first.serve);
  seconds.push(host);
  second = new LocalDataSource({
    bridge: createSqlBridge(host.invoke),
    cloud: () => account.client,
    credentials: null,
  });
  await second.init();
  second.bgSync = () => {};
});

const CASES: {
  what: string;
  table: "contacts" | "rel_categories" | "reminders";
  make: (ds: LocalDataSource, id: string) => Promise<void>;
  edit: (ds: LocalDataSource, id: string) => Promise<void>;
  local: string;
  cloud: string;
  after: Record<string, unknown>;
}[] = [
  {
    what: "a contact's edit",
    table: "contacts",
    make: (ds, id) => ds.createContact(userId, { id, name: "旧名" }),
    edit: (ds, id) => ds.updateContact(userId, id, { name: "新名" }),
    local: "SELECT name AS v, synced FROM contacts WHERE id=?",
    cloud: "SELECT name AS v FROM public.contacts WHERE id=$1",
    after: { v: "新名" },
  },
  {
    what: "a tag's deletion",
    table: "rel_categories",
    make: (ds, id) => ds.createCategory(userId, { id, name: "球友", color: "#e0504f", sort: 1 }),
    edit: (ds, id) => ds.deleteCategory(userId, id),
    local: "SELECT deleted_at IS NOT NULL AS v, synced FROM rel_categories WHERE id=?",
    cloud: "SELECT deleted_at IS NOT NULL AS v FROM public.rel_categories WHERE id=$1",
    after: { v: true },
  },
  {
    what: "a reminder turned off",
    table: "reminders",
    make: (ds, id) => ds.setReminder(userId, id, { frequency_days: 30, enabled: 1 }),
    edit: (ds, id) => ds.setReminder(userId, id, { frequency_days: 30, enabled: 0 }),
    local: "SELECT enabled AS v, synced FROM reminders WHERE contact_id=?",
    cloud: "SELECT enabled AS v FROM public.reminders WHERE contact_id=$1",
    after: { v: 0 },
  },
];

test.each(CASES)(
  "$what made in a second window while the first one pushes stays pending and reaches the cloud",
  async ({ table, make, edit, local, cloud: inCloud, after }) => {
    const id = newId();
    await make(first.ds, id);
    hold.table = table;
    const pass = first.ds.sync(userId);
    await vi.waitFor(() => expect(hold.reached).toBe(true), { timeout: 60_000, interval: 20 });
    await edit(second, id);
    hold.release();
    await pass;

    const held = await first.sql(local, [id]);
    expect(held).toEqual([{ v: typeof after.v === "boolean" ? 1 : after.v, synced: 0 }]);
    await first.ds.sync(userId);
    expect(await first.sql(local, [id])).toEqual([{ ...held[0], synced: 1 }]);
    const sent = await cloudSql(cloud, inCloud, [id]);
    expect(sent).toEqual([after]);
  },
);

test("encryption's reset in a second window while the first one pushes leaves the rows to go again", async () => {
  const id = newId();
  await first.ds.createContact(userId, { id, name: "待封存" });
  hold.table = "contacts";
  const pass = first.ds.sync(userId);
  await vi.waitFor(() => expect(hold.reached).toBe(true), { timeout: 60_000, interval: 20 });
  // What turning encryption on or off does to every row: the same content, to be sent again.
  await second.resetSynced(userId);
  hold.release();
  await pass;
  expect(await first.sql("SELECT synced FROM contacts WHERE id=?", [id])).toEqual([{ synced: 0 }]);
});

test("an older version pushed after a second window's newer one is sent again, so the cloud ends newest", async () => {
  const id = newId();
  await first.ds.createContact(userId, { id, name: "旧名" });
  hold.table = "contacts";
  const pass = first.ds.sync(userId);
  await vi.waitFor(() => expect(hold.reached).toBe(true), { timeout: 60_000, interval: 20 });
  // The second window edits and finishes a whole pass of its own before the first one's push lands.
  await second.updateContact(userId, id, { name: "新名" });
  await second.sync(userId);
  expect(await cloudSql(cloud, "SELECT name FROM public.contacts WHERE id=$1", [id])).toEqual([{ name: "新名" }]);
  hold.release();
  await pass;
  expect(await first.sql("SELECT name, synced FROM contacts WHERE id=?", [id])).toEqual([{ name: "新名", synced: 0 }]);
  await first.ds.sync(userId);
  expect(await cloudSql(cloud, "SELECT name FROM public.contacts WHERE id=$1", [id])).toEqual([{ name: "新名" }]);
  expect(await first.ds.pendingCount(userId)).toBe(0);
});

test("two windows starting at once on a file made before the change counter both open it", async () => {
  const fresh = await startServeBridge();
  const other = await startServeBridge(fresh);
  seconds.push(other, fresh);
  const open = (invoke: typeof fresh.invoke) => {
    const ds = new LocalDataSource({
      bridge: createSqlBridge(invoke),
      cloud: () => {
        throw new Error("no cloud here");
      },
      credentials: null,
    });
    ds.bgSync = () => {};
    return ds;
  };
  // The file as an earlier build left it: the tables without the counter, and a row in one.
  const bridge = createSqlBridge(fresh.invoke);
  const db = await bridge.load(LOCAL_DB);
  for (const statement of schemaStatements()) await bridge.execute(db, statement, []);
  await bridge.execute(db, "INSERT INTO contacts (id,user_id,name,synced) VALUES ('old','u','早就在',1)", []);

  const [a, b] = [open(fresh.invoke), open(other.invoke)];
  await Promise.all([a.init(), b.init()]);
  await b.updateContact("u", "old", { city: "杭州" });
  expect(await bridge.select(db, "SELECT name, city, synced, rev > 0 AS moved FROM contacts", [])).toEqual([
    { name: "早就在", city: "杭州", synced: 0, moved: 1 },
  ]);
});
