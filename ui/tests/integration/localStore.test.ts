// The local store against the real SQL bridge (kithra-serve + SQLite).
import { afterAll, beforeAll, beforeEach, describe, expect, test } from "vitest";

import { createSqlBridge, type SqlBridge } from "../../src/data/bridge";
import { LocalDataSource } from "../../src/data/localDataSource";
import { newId } from "../../src/data/records";
import { SYNCED_TABLES } from "../../src/data/tables";
import { startServeBridge, type ServeBridge } from "./serveBridge";

let serve: ServeBridge;
let bridge: SqlBridge;
let store: LocalDataSource;
let syncs: string[];
const USER = "dev-11111111-1111-4111-8111-111111111111";

// The store alone: no cloud behind it, and no keyring.
function deps() {
  return {
    bridge,
    cloud: () => {
      throw new Error("the store tests use no cloud");
    },
    credentials: null,
  };
}

beforeAll(async () => {
  serve = await startServeBridge();
  bridge = createSqlBridge(serve.invoke);
});
afterAll(() => serve?.stop());

beforeEach(async () => {
  store = new LocalDataSource(deps());
  await store.init();
  for (const t of [...SYNCED_TABLES.map((s) => s.name), "sync_meta"]) {
    await bridge.execute(store.db, `DELETE FROM ${t}`, []);
  }
  syncs = [];
  store.bgSync = (userId) => syncs.push(userId);
});

async function row<T>(sql: string, values: unknown[] = []): Promise<T> {
  const rows = await bridge.select<T>(store.db, sql, values);
  return rows[0] as T;
}

describe("contacts", () => {
  test("a new contact reads back with its defaults, and writes start a background sync", async () => {
    const id = newId();
    await store.createContact(USER, { id, name: "林晓" });
    const { contacts } = await store.readLocal(USER);
    expect(contacts).toHaveLength(1);
    expect(contacts[0]).toMatchObject({
      id,
      user_id: USER,
      name: "林晓",
      role: "",
      company: "",
      phone: "",
      strength: 50,
      interaction_count: 0,
      is_demo: 0,
      industry: null,
      deleted_at: null,
    });
    expect(contacts[0]!.created_at).toBe(contacts[0]!.updated_at);
    expect(contacts[0]!.created_at).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(syncs).toEqual([USER]);
  });

  test("patches write their fields, an empty one still marks the row changed", async () => {
    const id = newId();
    await store.createContact(USER, { id, name: "A" });
    await bridge.execute(store.db, "UPDATE contacts SET synced=1, updated_at='2000-01-01T00:00:00.000Z'", []);
    await store.updateContact(USER, id, {});
    const r = await row<{ synced: number; updated_at: string }>("SELECT synced, updated_at FROM contacts");
    expect(r.synced).toBe(0);
    expect(r.updated_at > "2000").toBe(true);

    await store.updateContact(USER, id, {
      last_contact_at: "2026-01-01T00:00:00.000Z",
      interaction_count: 3,
      notes: null,
    });
    const c = (await store.readLocal(USER)).contacts[0]!;
    expect([c.last_contact_at, c.interaction_count, c.notes]).toEqual(["2026-01-01T00:00:00.000Z", 3, null]);
  });

  test("an edit of a row that is not there, or is another account's, is an error and changes nothing", async () => {
    const id = newId();
    const tag = newId();
    await store.createContact(USER, { id, name: "A" });
    await store.createCategory(USER, { id: tag, name: "T", color: "#4aa3df", sort: 0 });
    const edits = [
      () => store.updateContact(USER, newId(), { name: "B" }),
      () => store.updateContact("another-account", id, { name: "B" }),
      () => store.updateCategory(USER, newId(), { name: "U" }),
      () => store.updateCategory("another-account", tag, { name: "U" }),
    ];
    for (const edit of edits) await expect(edit()).rejects.toMatchObject({ key: "error.rowGone" });
    expect((await row<{ name: string }>("SELECT name FROM contacts")).name).toBe("A");
    expect((await row<{ name: string }>("SELECT name FROM rel_categories")).name).toBe("T");
  });

  test("a patch naming an unknown or protected field is refused and runs no SQL", async () => {
    const id = newId();
    await store.createContact(USER, { id, name: "A" });
    for (const patch of [{ user_id: "other" }, { "name=(SELECT 1),strength": 1 }, { synced: 1 }]) {
      await expect(store.updateContact(USER, id, patch as never)).rejects.toThrow(/cannot be changed/);
    }
    expect((await row<{ user_id: string; name: string }>("SELECT user_id, name FROM contacts")).user_id).toBe(USER);
  });

  test("soft-deleted contacts and other users' rows stay out of the Dataset; order is by strength", async () => {
    for (const [name, strength, deleted, owner] of [
      ["weak", 20, null, USER],
      ["strong", 90, null, USER],
      ["gone", 99, "2026-01-01T00:00:00.000Z", USER],
      ["other", 80, null, "someone-else"],
    ] as const) {
      await bridge.execute(store.db, "INSERT INTO contacts (id,user_id,name,strength,deleted_at) VALUES (?,?,?,?,?)", [
        newId(),
        owner,
        name,
        strength,
        deleted,
      ]);
    }
    expect((await store.readLocal(USER)).contacts.map((c) => c.name)).toEqual(["strong", "weak"]);
  });
});

describe("tags", () => {
  test("an empty tag patch writes nothing and starts no sync", async () => {
    const id = newId();
    await store.createCategory(USER, { id, name: "核心", color: "#c9953a", sort: 1 });
    await bridge.execute(store.db, "UPDATE rel_categories SET synced=1", []);
    syncs = [];
    await store.updateCategory(USER, id, {});
    expect((await row<{ synced: number }>("SELECT synced FROM rel_categories")).synced).toBe(1);
    expect(syncs).toEqual([]);
  });

  test("deleting a tag keeps its row and clears it from its contacts", async () => {
    const tag = newId();
    const [a, b] = [newId(), newId()];
    await store.createCategory(USER, { id: tag, name: "朋友", color: "#34c759", sort: 2 });
    await store.createContact(USER, { id: a, name: "A" });
    await store.createContact(USER, { id: b, name: "B" });
    await store.bulkAssignCategory(USER, [a, b], tag);
    expect((await store.readLocal(USER)).contacts.every((c) => c.category_id === tag)).toBe(true);

    await store.deleteCategory(USER, tag);
    const data = await store.readLocal(USER);
    expect(data.categories).toEqual([]);
    expect(data.contacts.map((c) => c.category_id)).toEqual([null, null]);
    expect(
      (await row<{ deleted_at: string | null }>("SELECT deleted_at FROM rel_categories")).deleted_at,
    ).not.toBeNull();
  });
  const URL_COLOUR = "url(https://colour.example.test/dot.png)";

  test.each<[string, (id: string) => Promise<void>]>([
    ["made", (id) => store.createCategory(USER, { id, name: "新", color: URL_COLOUR, sort: 1 })],
    [
      "recoloured",
      async (id) => {
        await store.createCategory(USER, { id, name: "新", color: "#34c759", sort: 1 });
        await store.updateCategory(USER, id, { color: URL_COLOUR });
      },
    ],
    [
      "restored from a backup",
      async (id) => {
        const t = new Date().toISOString();
        const tag = { id, user_id: USER, name: "备份", color: URL_COLOUR, sort: 1, preset_key: "" };
        await store.restoreRows(USER, {
          contacts: [],
          categories: [{ ...tag, created_at: t, updated_at: t, deleted_at: null }],
          reminders: [],
        });
      },
    ],
  ])("a tag %s with a colour that is not #rrggbb is stored and read in the default colour", async (_, write) => {
    const id = newId();
    await write(id);
    expect(await row<{ color: string }>("SELECT color FROM rel_categories WHERE id=?", [id])).toEqual({
      color: "#5856d6",
    });
    expect((await store.readLocal(USER)).categories.map((c) => c.color)).toEqual(["#5856d6"]);
  });

  test("a colour stored by an older build is read in the default colour", async () => {
    const id = newId();
    await store.createCategory(USER, { id, name: "旧", color: "#34c759", sort: 1 });
    await bridge.execute(store.db, "UPDATE rel_categories SET color=?", [URL_COLOUR]);
    expect((await store.readLocal(USER)).categories.map((c) => c.color)).toEqual(["#5856d6"]);
  });
});

describe("reminders", () => {
  test("setting twice updates in place and clears a soft delete; only enabled ones reach the Dataset", async () => {
    const contact = newId();
    await store.setReminder(USER, contact, { frequency_days: 14, enabled: 1 });
    await bridge.execute(store.db, "UPDATE reminders SET deleted_at='2026-01-01T00:00:00.000Z', synced=1", []);
    expect((await store.readLocal(USER)).reminders).toEqual({});

    await store.setReminder(USER, contact, { frequency_days: 60, enabled: 1 });
    expect((await store.readLocal(USER)).reminders).toEqual({ [contact]: { frequency_days: 60, enabled: 1 } });
    expect(await row<{ n: number }>("SELECT COUNT(*) as n FROM reminders")).toEqual({ n: 1 });

    await store.setReminder(USER, contact, { frequency_days: 60, enabled: 0 });
    expect((await store.readLocal(USER)).reminders).toEqual({});
  });
});

describe("settings and accounts", () => {
  test("sync_mode decides the mode; reopening keeps rows and settings", async () => {
    expect(store.getSyncMode()).toBe("cloud");
    await store.createContact(USER, { id: newId(), name: "kept" });
    await store.setCursor("sync_mode", "local");
    await store.setCursor("sync_mode", "local");
    const again = new LocalDataSource(deps());
    await again.init();
    expect(again.getSyncMode()).toBe("local");
    expect(await again.cursor("missing")).toBe("");
    expect((await again.readLocal(USER)).contacts.map((c) => c.name)).toEqual(["kept"]);
  });

  test("the pull cursors restart on another server and stay on the same one; the rows stay", async () => {
    const on = async (server: string) => {
      const s = new LocalDataSource({ ...deps(), server });
      await s.init();
      s.bgSync = () => {};
      return s;
    };
    const cursors = (s: LocalDataSource) =>
      Promise.all(["pull_seq_contacts", "pull_seq_rel_categories", "pull_seq_reminders"].map((k) => s.cursor(k)));
    const first = await on("https://a.example.org");
    await first.createContact(USER, { id: newId(), name: "kept" });
    for (const k of ["pull_seq_contacts", "pull_seq_rel_categories", "pull_seq_reminders"])
      await first.setCursor(k, "42");
    expect(await cursors(await on("https://a.example.org"))).toEqual(["42", "42", "42"]);
    const moved = await on("https://b.example.org");
    expect(await cursors(moved)).toEqual(["", "", ""]);
    expect((await moved.readLocal(USER)).contacts.map((c) => c.name)).toEqual(["kept"]);
    await moved.setCursor("pull_seq_contacts", "7");
    expect(await cursors(await on("https://b.example.org"))).toEqual(["7", "", ""]);
  });

  test("claimAccount moves every row of the device, deleted ones too, and pendingCount counts them", async () => {
    const device = "dev-device";
    await store.createContact(device, { id: newId(), name: "A" });
    await store.createCategory(device, { id: newId(), name: "T", color: "#fff000", sort: 1 });
    await store.setReminder(device, newId(), { frequency_days: 7, enabled: 0 });
    await bridge.execute(store.db, "UPDATE contacts SET deleted_at='2026-01-01T00:00:00.000Z', synced=1", []);

    await store.claimAccount(device, device);
    expect(await store.pendingCount(device)).toBe(2);

    await store.claimAccount(device, USER);
    expect(await store.pendingCount(device)).toBe(0);
    expect(await store.pendingCount(USER)).toBe(3);
  });
});
