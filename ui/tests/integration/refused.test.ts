// Rows the cloud refuses, through the real local cloud: one refused row never holds back the
// others, its reason is kept for the user, and an id that another account holds is replaced here.
import { afterAll, beforeEach, describe, expect, inject, test } from "vitest";

import { newContactRecord, newId } from "../../src/data/records";
import { PUSH_BATCH } from "../../src/data/syncEngine";
import { cloudSql, signIn, signInWithFetch, signUp } from "./cloudHarness";
import { deviceSet, type Device } from "./devices";

const cloud = inject("cloud");
const devices = deviceSet();
const device = (client: Parameters<typeof devices.start>[0]) => devices.start(client);
let userId: string;
let email: string;
let A: Device;

beforeEach(async () => {
  const account = await signUp(cloud);
  userId = account.userId;
  email = account.email;
  A = await device(account.client);
});
afterAll(() => devices.stopAll());

const now = () => new Date().toISOString();
const inCloud = async (table: string, key = "id") =>
  (await cloudSql(cloud, `SELECT ${key} AS k FROM public.${table} WHERE user_id=$1`, [userId])).map((r) => r.k).sort();
const pendingOf = (d: Device) => d.ds.pendingCount(userId);
const refusedOf = async (d: Device) =>
  (await d.ds.refusedChanges(userId)).map(({ table, key, label }) => ({ table, key, label }));

/** A row written straight into the local file, as a restore before the backup check could leave it. */
async function plant(d: Device, table: string, row: Record<string, unknown>) {
  const cols = Object.keys(row);
  await d.ds.bridge.execute(
    d.ds.db,
    `INSERT INTO ${table} (${cols.join(",")},synced) VALUES (${cols.map(() => "?").join(",")},0)`,
    Object.values(row),
  );
}

describe("a row the cloud refuses never holds back the others", () => {
  const contact = (extra: Record<string, unknown>) => ({
    id: newId(),
    user_id: "",
    name: "坏行",
    created_at: now(),
    updated_at: now(),
    ...extra,
  });
  const CASES: {
    what: string;
    table: "contacts" | "rel_categories" | "reminders";
    row: () => Record<string, unknown>;
    reason: RegExp;
    label: string | null;
  }[] = [
    {
      what: "text in a number column",
      table: "contacts",
      row: () => contact({ strength: "abc" }),
      reason: /invalid input syntax for type integer/,
      label: "坏行",
    },
    {
      what: "a fraction in a count",
      table: "contacts",
      row: () => contact({ interaction_count: 1.5 }),
      reason: /invalid input syntax for type integer/,
      label: "坏行",
    },
    {
      what: "an id longer than the cloud keeps",
      table: "contacts",
      row: () => contact({ id: "x".repeat(200) }),
      reason: /check constraint/,
      label: "坏行",
    },
    {
      what: "a NUL character",
      table: "contacts",
      row: () => contact({ name: "坏\u0000行" }),
      reason: /Unicode/,
      label: "坏\u0000行",
    },
    {
      what: "a fraction in a tag's order",
      table: "rel_categories",
      row: () => ({ id: newId(), user_id: "", name: "坏标签", color: "#e0504f", sort: 0.5, updated_at: now() }),
      reason: /invalid input syntax for type integer/,
      label: "坏标签",
    },
    {
      what: "text in a reminder's interval",
      table: "reminders",
      row: () => ({ contact_id: newId(), user_id: "", frequency_days: "每周", enabled: 1, updated_at: now() }),
      reason: /invalid input syntax for type integer/,
      label: null,
    },
  ];

  test.each(CASES)("$what: the rest goes, the pass pulls, the row waits with the cloud's reason", async (c) => {
    const good = [newId(), newId()];
    const tag = newId();
    await A.ds.createContact(userId, { id: good[0]!, name: "好人一" });
    await A.ds.createContact(userId, { id: good[1]!, name: "好人二" });
    await A.ds.createCategory(userId, { id: tag, name: "好标签", color: "#4aa3df", sort: 1 });
    await A.ds.setReminder(userId, good[0]!, { frequency_days: 30, enabled: 1 });
    const row: Record<string, unknown> = { ...c.row(), user_id: userId };
    await plant(A, c.table, row);
    // Another device's change, which A's pass must still pull.
    const B = await device(await signIn(cloud, email));
    await B.ds.createContact(userId, { id: newId(), name: "来自别处" });
    await B.ds.sync(userId);

    await A.ds.sync(userId);

    expect(await inCloud("contacts")).toEqual(
      [...good, ...(await B.sql("SELECT id FROM contacts")).map((r) => r.id)].sort(),
    );
    expect(await inCloud("rel_categories")).toEqual([tag]);
    expect(await inCloud("reminders", "contact_id")).toEqual([good[0]]);
    expect((await A.ds.readLocal(userId)).contacts.map((x) => x.name)).toContain("来自别处");
    const key = String(c.table === "reminders" ? row.contact_id : row.id);
    expect(await refusedOf(A)).toEqual([{ table: c.table, key, label: c.label }]);
    expect((await A.ds.refusedChanges(userId))[0]?.reason).toMatch(c.reason);
    expect(await pendingOf(A)).toBe(1);

    // Later passes leave the row out until it changes: its refusal is not made again.
    const [{ refused_at: first } = { refused_at: "" }] = await A.ds.refusedChanges(userId);
    await A.ds.sync(userId);
    expect((await A.ds.refusedChanges(userId)).map((r) => r.refused_at)).toEqual([first]);
  });

  test("one bad row among thousands: every other row goes, found in a few requests", async () => {
    let posts = 0;
    const counting = await signInWithFetch(cloud, email, (input, init) => {
      if (init?.method === "POST" && String(input instanceof Request ? input.url : input).includes("/rest/v1/"))
        posts++;
      return fetch(input, init);
    });
    const C = await device(counting);
    const people = Array.from({ length: PUSH_BATCH * 2 + 500 }, (_, i) =>
      newContactRecord({ id: newId(), user_id: userId, name: `人${i}` }),
    );
    await C.ds.createContacts(userId, people);
    const broken = people[PUSH_BATCH + 700]!;
    await C.ds.bridge.execute(C.ds.db, "UPDATE contacts SET strength='强' WHERE id=?", [broken.id]);

    await C.ds.sync(userId);
    const sent = await inCloud("contacts");
    expect(sent).toHaveLength(people.length - 1);
    expect(sent).not.toContain(broken.id);
    expect(await refusedOf(C)).toEqual([{ table: "contacts", key: broken.id, label: broken.name }]);
    // Three steps, and the refused one halved ten times down to the bad row: two requests a level.
    expect(posts).toBeLessThanOrEqual(3 + 2 * Math.ceil(Math.log2(PUSH_BATCH)));
  });
});

describe("an id that another account already holds", () => {
  test("is replaced by a fresh id here, references follow, and everything goes; the other account keeps its rows", async () => {
    // Account X's rows, in the cloud under X.
    const other = await signUp(cloud);
    const X = await device(other.client);
    const [k, k2, t] = [newId(), newId(), newId()];
    await X.ds.createCategory(other.userId, { id: t, name: "老同学", color: "#c9953a", sort: 1 });
    await X.ds.createContact(other.userId, { id: k, name: "张三" });
    await X.ds.createContact(other.userId, { id: k2, name: "李四" });
    await X.ds.bulkAssignCategory(other.userId, [k, k2], t);
    await X.ds.setReminder(other.userId, k, { frequency_days: 14, enabled: 1 });
    await X.ds.sync(other.userId);
    const xBefore = await cloudSql(
      cloud,
      "SELECT id, name, category_id FROM public.contacts WHERE user_id=$1 ORDER BY name",
      [other.userId],
    );

    // X's backup restored on a device of this account.
    const restored = await A.ds.restoreRows(userId, await X.ds.allRows(other.userId));
    expect(restored).toEqual({ contacts: 2, categories: 1, reminders: 1 });
    await A.ds.sync(userId);

    const local = await A.sql(
      "SELECT c.id, c.name, c.category_id, t.name AS tag, r.frequency_days FROM contacts c " +
        "LEFT JOIN rel_categories t ON t.id = c.category_id LEFT JOIN reminders r ON r.contact_id = c.id ORDER BY c.name",
    );
    expect(local.map(({ name, tag, frequency_days }) => ({ name, tag, frequency_days }))).toEqual([
      { name: "张三", tag: "老同学", frequency_days: 14 },
      { name: "李四", tag: "老同学", frequency_days: null },
    ]);
    const ids = local.map((r) => r.id as string);
    expect(ids).not.toContain(k);
    expect(ids).not.toContain(k2);
    expect(local[0]!.category_id).not.toBe(t);
    expect(await refusedOf(A)).toEqual([]);
    expect(await pendingOf(A)).toBe(0);
    expect(await inCloud("contacts")).toEqual([...ids].sort());
    expect(await inCloud("rel_categories")).toEqual([local[0]!.category_id]);
    expect(await inCloud("reminders", "contact_id")).toEqual([ids[0]]);
    expect(
      await cloudSql(cloud, "SELECT id, name, category_id FROM public.contacts WHERE user_id=$1 ORDER BY name", [
        other.userId,
      ]),
    ).toEqual(xBefore);
    // And the next pass has nothing left to do.
    expect(await A.ds.sync(userId)).toBe(false);
  });
});

describe("what the user does with a refused change", () => {
  // A rule of the cloud's that refuses one name, added and taken away by the test.
  const RULE = "kithra_test_refuses_forbidden";
  const refuse = () =>
    cloudSql(
      cloud,
      `ALTER TABLE public.contacts ADD CONSTRAINT ${RULE} CHECK (name IS DISTINCT FROM '禁止') NOT VALID`,
    );
  const allow = () => cloudSql(cloud, `ALTER TABLE public.contacts DROP CONSTRAINT IF EXISTS ${RULE}`);

  const CASES: {
    what: string;
    before: (id: string) => Promise<void>;
    act: (id: string) => Promise<void>;
    local: Record<string, unknown>;
    cloud: Record<string, unknown>[];
  }[] = [
    {
      what: "sent again once the cloud takes it",
      before: (id) => A.ds.createContact(userId, { id, name: "禁止" }),
      act: async (id) => {
        await allow();
        expect(await A.ds.retryRefused(userId, { table: "contacts", key: id })).toBe("sent");
      },
      local: { name: "禁止", synced: 1 },
      cloud: [{ name: "禁止" }],
    },
    {
      what: "dropped: the cloud's version comes back",
      before: async (id) => {
        await allow();
        await A.ds.createContact(userId, { id, name: "原名" });
        await A.ds.sync(userId);
        await refuse();
        await A.ds.updateContact(userId, id, { name: "禁止" });
      },
      act: (id) => A.ds.dropRefused(userId, { table: "contacts", key: id }),
      local: { name: "原名", synced: 1 },
      cloud: [{ name: "原名" }],
    },
    {
      what: "dropped when the cloud has none: kept here as it is, not sent",
      before: (id) => A.ds.createContact(userId, { id, name: "禁止" }),
      act: (id) => A.ds.dropRefused(userId, { table: "contacts", key: id }),
      local: { name: "禁止", synced: 1 },
      cloud: [],
    },
    {
      what: "edited: the new version goes by itself",
      before: (id) => A.ds.createContact(userId, { id, name: "禁止" }),
      act: async (id) => {
        await A.ds.updateContact(userId, id, { name: "允许" });
        await A.ds.sync(userId);
      },
      local: { name: "允许", synced: 1 },
      cloud: [{ name: "允许" }],
    },
  ];

  test.each(CASES)("$what", async ({ before, act, local, cloud: expected }) => {
    const id = newId();
    const other = newId();
    await refuse();
    try {
      await before(id);
      await A.ds.createContact(userId, { id: other, name: "旁人" });
      await A.ds.sync(userId);
      expect(await refusedOf(A)).toEqual([{ table: "contacts", key: id, label: "禁止" }]);
      expect((await A.ds.refusedChanges(userId))[0]?.reason).toMatch(new RegExp(RULE));
      expect(await inCloud("contacts")).toContain(other);
      await act(id);
    } finally {
      await allow();
    }
    expect(await A.sql("SELECT name, synced FROM contacts WHERE id=?", [id])).toEqual([local]);
    expect(await cloudSql(cloud, "SELECT name FROM public.contacts WHERE id=$1", [id])).toEqual(expected);
    expect(await refusedOf(A)).toEqual([]);
    expect(await pendingOf(A)).toBe(0);
  });
});

test("sending again what the cloud still refuses keeps it waiting, with the reason", async () => {
  const id = newId();
  await plant(A, "contacts", { id, user_id: userId, name: "仍然坏", strength: "abc", updated_at: now() });
  await A.ds.sync(userId);
  expect(await A.ds.retryRefused(userId, { table: "contacts", key: id })).toBe("refused");
  expect(await refusedOf(A)).toEqual([{ table: "contacts", key: id, label: "仍然坏" }]);
  expect(await pendingOf(A)).toBe(1);
});
