// Two devices of one account syncing through the real local cloud.
import { createClient } from "@supabase/supabase-js";
import { afterAll, afterEach, beforeEach, describe, expect, inject, test, vi } from "vitest";

import { createSqlBridge } from "../../src/data/bridge";
import { e2eePassKey } from "../../src/data/e2ee";
import { LocalDataSource } from "../../src/data/localDataSource";
import { newContactRecord, newId } from "../../src/data/records";
import { PUSH_BATCH, pullCursorKey } from "../../src/data/syncEngine";
import { clientOptions, cloudSql, PASSWORD, signIn, signUp } from "./cloudHarness";
import { cloudSnapshot, deviceSnapshot } from "./compare";
import { startDevice, type Device } from "./devices";

const cloud = inject("cloud");
const started: Device[] = [];
let userId: string;
let email: string;
let A: Device;
let B: Device;

async function device(client: Parameters<typeof startDevice>[0]) {
  const d = await startDevice(client);
  started.push(d);
  return d;
}

beforeEach(async () => {
  const account = await signUp(cloud);
  userId = account.userId;
  email = account.email;
  A = await device(account.client);
  B = await device(await signIn(cloud, email));
});

afterEach(() => vi.restoreAllMocks());
afterAll(async () => {
  for (const d of started) await d.serve.stop();
});

const urlOf = (input: RequestInfo | URL) => (input instanceof Request ? input.url : input.toString());
const names = async (d: Device) => (await d.ds.readLocal(userId)).contacts.map((c) => c.name);

describe("two devices", () => {
  test("edits, tag deletions, reminders and deletions made on A reach B after one pass each", async () => {
    const [c, tag] = [newId(), newId()];
    await A.ds.createContact(userId, { id: c, name: "赵雷" });
    await A.ds.createCategory(userId, { id: tag, name: "球友", color: "#e0504f", sort: 1 });
    await A.ds.bulkAssignCategory(userId, [c], tag);
    await A.ds.setReminder(userId, c, { frequency_days: 30, enabled: 1 });
    expect(await A.ds.pendingCount(userId)).toBe(3);
    expect(await A.ds.sync(userId)).toBe(true);
    expect(await A.ds.pendingCount(userId)).toBe(0);
    expect(await B.ds.sync(userId)).toBe(true);
    let onB = await B.ds.readLocal(userId);
    expect(onB.contacts.map((x) => [x.name, x.category_id])).toEqual([["赵雷", tag]]);
    expect(onB.reminders).toEqual({ [c]: { frequency_days: 30, enabled: 1 } });

    await A.ds.updateContact(userId, c, { phone: "139" });
    await A.ds.deleteCategory(userId, tag);
    await A.ds.setReminder(userId, c, { frequency_days: 7, enabled: 0 });
    await A.ds.sync(userId);
    await B.ds.sync(userId);
    onB = await B.ds.readLocal(userId);
    expect(onB.contacts.map((x) => [x.phone, x.category_id])).toEqual([["139", null]]);
    expect(onB.categories).toEqual([]);
    expect(onB.reminders).toEqual({});

    await A.ds.updateContact(userId, c, { deleted_at: new Date().toISOString() });
    await A.ds.sync(userId);
    await B.ds.sync(userId);
    expect(await names(B)).toEqual([]);
    // Nothing new: a pass pulls nothing.
    expect(await B.ds.sync(userId)).toBe(false);
  });

  test("a pulled tag whose colour is not #rrggbb is stored and shown in the default colour", async () => {
    const tag = newId();
    const t = new Date().toISOString();
    // Written by another client straight into the account's table.
    const { error } = await (await signIn(cloud, email)).from("rel_categories").insert({
      id: tag,
      user_id: userId,
      name: "外来",
      color: "url(https://colour.example.test/dot.png)",
      sort: 1,
      preset_key: "",
      created_at: t,
      updated_at: t,
    });
    expect(error).toBeNull();
    expect(await B.ds.sync(userId)).toBe(true);
    expect(await B.sql("SELECT name, color FROM rel_categories WHERE id=?", [tag])).toEqual([
      { name: "外来", color: "#5856d6" },
    ]);
    expect((await B.ds.readLocal(userId)).categories.map((c) => c.color)).toEqual(["#5856d6"]);
  });

  test("one pass pulls every change, however many reads of at most a thousand rows it takes", async () => {
    const people = Array.from({ length: 2345 }, (_, i) =>
      newContactRecord({ id: newId(), user_id: userId, name: `人${i}` }),
    );
    await A.ds.createContacts(userId, people);
    await A.ds.sync(userId);
    expect(await B.ds.sync(userId)).toBe(true);
    expect((await B.ds.readLocal(userId)).contacts).toHaveLength(people.length);
    expect(await B.ds.pendingCount(userId)).toBe(0);
  });

  test("a pulled reminder belongs to the local user whatever the cloud row says", async () => {
    const c = newId();
    await A.ds.setReminder(userId, c, { frequency_days: 60, enabled: 1 });
    await A.ds.sync(userId);
    await B.ds.sync(userId);
    expect(await B.sql("SELECT user_id, synced FROM reminders")).toEqual([{ user_id: userId, synced: 1 }]);
  });

  test("a row changed in the cloud between a pass's push and its pull is stored, not taken for an echo", async () => {
    let id = "";
    const hooked = createClient(
      cloud.url,
      cloud.anonKey,
      clientOptions({
        global: {
          fetch: async (input, init) => {
            // Just before the pass asks for changed contacts, another writer changes the one it pushed.
            if (id && (init?.method ?? "GET") === "GET" && urlOf(input).includes("/rest/v1/contacts")) {
              const target = id;
              id = "";
              await cloudSql(cloud, "UPDATE public.contacts SET name='改过', updated_at=$2 WHERE id=$1", [
                target,
                "2999-01-01T00:00:00.000Z",
              ]);
            }
            return fetch(input, init);
          },
        },
      }),
    );
    await hooked.auth.signInWithPassword({ email, password: PASSWORD });
    const C = await device(hooked);
    const contact = newId();
    await C.ds.createContact(userId, { id: contact, name: "原名" });
    id = contact;
    await C.ds.sync(userId);
    expect(await C.sql("SELECT name, synced FROM contacts")).toEqual([{ name: "改过", synced: 1 }]);
  });

  test("local mode keeps everything on the device", async () => {
    await A.ds.setSyncMode(userId, "local");
    await A.ds.createContact(userId, { id: newId(), name: "只在本机" });
    expect(await A.ds.sync(userId)).toBe(false);
    expect(await cloudSql(cloud, "SELECT count(*)::int AS n FROM public.contacts WHERE user_id=$1", [userId])).toEqual([
      { n: 0 },
    ]);
    expect(await A.ds.cursor(pullCursorKey("contacts"))).toBe("");
    await A.ds.setSyncMode(userId, "cloud");
    expect(await A.ds.pendingCount(userId)).toBe(0);
  });
});

describe("failures", () => {
  test("a refused contacts push stops the pass; load still answers; the next pass sends everything", async () => {
    await A.ds.createContact(userId, { id: newId(), name: "A1" });
    await A.ds.createCategory(userId, { id: newId(), name: "T", color: "#c9953a", sort: 1 });
    await A.ds.setReminder(userId, newId(), { frequency_days: 14, enabled: 1 });
    vi.spyOn(console, "warn").mockImplementation(() => {});
    await cloudSql(cloud, "REVOKE INSERT, UPDATE ON public.contacts FROM authenticated");
    try {
      const data = await A.ds.load(userId);
      expect(data.contacts.map((c) => c.name)).toEqual(["A1"]);
      expect(A.ds.lastSyncError()).toMatch(/^push contacts: /);
      expect(await A.ds.pendingCount(userId)).toBe(3);
      expect(await A.ds.cursor(pullCursorKey("contacts"))).toBe("");
      const inCloud = await cloudSql(
        cloud,
        "SELECT (SELECT count(*) FROM public.rel_categories WHERE user_id=$1)::int AS tags, (SELECT count(*) FROM public.reminders WHERE user_id=$1)::int AS reminders",
        [userId],
      );
      expect(inCloud).toEqual([{ tags: 0, reminders: 0 }]);
    } finally {
      await cloudSql(cloud, "GRANT INSERT, UPDATE ON public.contacts TO authenticated");
    }
    await A.ds.load(userId);
    expect(A.ds.lastSyncError()).toBeNull();
    expect(await A.ds.pendingCount(userId)).toBe(0);
  });

  test("a long push goes in steps: each is marked as it lands, and a refused step keeps the rest pending", async () => {
    let posts = 0;
    let refuse = true;
    const stepping = createClient(
      cloud.url,
      cloud.anonKey,
      clientOptions({
        global: {
          fetch: async (input, init) => {
            if (init?.method === "POST" && urlOf(input).includes("/rest/v1/contacts") && ++posts === 2 && refuse) {
              throw new TypeError("fetch failed");
            }
            return fetch(input, init);
          },
        },
      }),
    );
    await stepping.auth.signInWithPassword({ email, password: PASSWORD });
    const C = await device(stepping);
    const now = new Date().toISOString();
    const ids = Array.from({ length: PUSH_BATCH + 1 }, () => newId());
    await C.ds.bridge.execute(
      C.ds.db,
      `INSERT INTO contacts (id,user_id,name,created_at,updated_at,synced) VALUES ${ids.map(() => "(?,?,?,?,?,0)").join(",")}`,
      ids.flatMap((id, i) => [id, userId, `人${i}`, now, now]),
    );
    const inCloud = async () =>
      (await cloudSql(cloud, "SELECT count(*)::int AS n FROM public.contacts WHERE user_id=$1", [userId]))[0]!.n;

    await expect(C.ds.sync(userId)).rejects.toThrow(/^push contacts: /);
    expect(await C.ds.pendingCount(userId)).toBe(1);
    expect(await inCloud()).toBe(PUSH_BATCH);
    refuse = false;
    await C.ds.sync(userId);
    expect(await C.ds.pendingCount(userId)).toBe(0);
    expect(await inCloud()).toBe(PUSH_BATCH + 1);
  });

  test("a pass asked for while another runs is dropped", async () => {
    await A.ds.createContact(userId, { id: newId(), name: "x" });
    const first = A.ds.sync(userId);
    expect(await A.ds.sync(userId)).toBe(false);
    expect(await first).toBe(true);
  });

  test("a local edit made while the push is under way stays pending, survives the pull and goes next pass", async () => {
    // The same account through a cloud client whose upserts answer slowly.
    let release: () => void = () => {};
    let slow = false;
    const gate = () => new Promise<void>((r) => (release = r));
    const slowClient = createClient(
      cloud.url,
      cloud.anonKey,
      clientOptions({
        global: {
          fetch: async (input, init) => {
            if (slow && init?.method === "POST" && urlOf(input).includes("/rest/v1/contacts")) {
              slow = false;
              await gate();
            }
            return fetch(input, init);
          },
        },
      }),
    );
    await slowClient.auth.signInWithPassword({ email, password: PASSWORD });
    const C = await device(slowClient);
    const id = newId();
    await C.ds.createContact(userId, { id, name: "旧名" });

    slow = true;
    const pass = C.ds.sync(userId);
    await vi.waitFor(() => expect(slow).toBe(false), { timeout: 60_000, interval: 20 });
    await C.ds.updateContact(userId, id, { name: "新名" });
    release();
    await pass;

    expect(await C.sql("SELECT name, synced FROM contacts")).toEqual([{ name: "新名", synced: 0 }]);
    await C.ds.sync(userId);
    expect(await C.sql("SELECT name, synced FROM contacts")).toEqual([{ name: "新名", synced: 1 }]);
    expect(await cloudSql(cloud, "SELECT name FROM public.contacts WHERE id=$1", [id])).toEqual([{ name: "新名" }]);
  });
});

describe("devices that once drifted apart for good", () => {
  const converged = async (...devices: Device[]) => {
    const inCloud = await cloudSnapshot(cloud, userId);
    for (const d of devices) {
      expect(await deviceSnapshot(d, userId)).toEqual(inCloud);
      expect(await d.ds.pendingCount(userId)).toBe(0);
    }
  };

  test("an edit made before the other device's pass but pushed after it still reaches that device", async () => {
    const [p, q] = [newId(), newId()];
    await A.ds.createContact(userId, { id: p, name: "P" });
    await A.ds.createContact(userId, { id: q, name: "Q" });
    await A.ds.sync(userId);
    await B.ds.sync(userId);
    await A.ds.updateContact(userId, p, { notes: "A 先改" });
    await B.ds.updateContact(userId, q, { notes: "B 后改" });
    await B.ds.sync(userId);
    await A.ds.sync(userId);
    await B.ds.sync(userId);
    expect((await B.sql("SELECT notes FROM contacts WHERE id=?", [p]))[0]).toEqual({ notes: "A 先改" });
    await converged(A, B);
  });

  test("the edits and new contacts of a device whose clock is slow reach the other device", async () => {
    const p = newId();
    await A.ds.createContact(userId, { id: p, name: "P" });
    await A.ds.sync(userId);
    await B.ds.sync(userId);
    vi.useFakeTimers({ toFake: ["Date"] });
    try {
      vi.setSystemTime(Date.now() - 2 * 60_000);
      await A.ds.updateContact(userId, p, { city: "慢钟" });
      await A.ds.createContact(userId, { id: newId(), name: "慢钟新人" });
    } finally {
      vi.useRealTimers();
    }
    await A.ds.sync(userId);
    await B.ds.sync(userId);
    expect((await names(B)).sort()).toEqual(["P", "慢钟新人"]);
    await converged(A, B);
  });

  test("an older soft delete pushed after a newer edit deletes the contact on every device", async () => {
    const p = newId();
    await A.ds.createContact(userId, { id: p, name: "P" });
    await A.ds.sync(userId);
    await B.ds.sync(userId);
    await A.ds.updateContact(userId, p, { deleted_at: new Date().toISOString() });
    await B.ds.updateContact(userId, p, { phone: "188" });
    await B.ds.sync(userId);
    await A.ds.sync(userId);
    await B.ds.sync(userId);
    expect(await names(B)).toEqual([]);
    await converged(A, B);
  });

  test("rows made in local use and claimed at sign-in reach a device that had already pulled", async () => {
    const local = "dev-" + newId();
    const C = await device(await signIn(cloud, email));
    await C.ds.createContact(local, { id: newId(), name: "本机旧人" });
    await C.ds.setReminder(local, newId(), { frequency_days: 14, enabled: 1 });
    await A.ds.createContact(userId, { id: newId(), name: "新人" });
    await A.ds.sync(userId);
    await B.ds.sync(userId);
    await C.ds.claimAccount(local, userId);
    await C.ds.sync(userId);
    await B.ds.sync(userId);
    expect((await names(B)).sort()).toEqual(["新人", "本机旧人"]);
    await A.ds.sync(userId);
    await converged(A, B, C);
  });

  test("a cursor left by an earlier build (a timestamp) restarts with one full pull", async () => {
    await A.ds.createContact(userId, { id: newId(), name: "早已同步" });
    await A.ds.sync(userId);
    await B.ds.sync(userId);
    // As an earlier build left it: a timestamp cursor past every row.
    await B.ds.setCursor(pullCursorKey("contacts"), "2999-01-01T00:00:00.000Z");
    await B.sql("DELETE FROM contacts");
    await B.ds.sync(userId);
    expect(await names(B)).toEqual(["早已同步"]);
  });
});

describe("end-to-end encryption", () => {
  const PASS = "长城-passphrase-1";

  test("sealed in the cloud, joined by B with the passphrase, refused with another, and turned off again", async () => {
    const id = newId();
    const tag = newId();
    await A.ds.createContact(userId, { id, name: "孙丽", company: "青松资本", role: "合伙人", phone: "136" });
    await A.ds.createCategory(userId, { id: tag, name: "投资人", color: "#c9953a", sort: 1 });
    await A.ds.bulkAssignCategory(userId, [id], tag);
    await A.ds.enableE2EE(userId, PASS);
    expect(A.ds.getE2EE()).toEqual({ enabled: true, unlocked: true });
    expect(A.keyring.get(`kithra_e2ee_pass_${userId}`)).toBe(PASS);

    const [row] = await cloudSql(cloud, "SELECT * FROM public.contacts WHERE id=$1", [id]);
    for (const f of ["name", "role", "company", "phone", "notes", "email", "city"]) expect(row?.[f]).toBeNull();
    expect(row).toMatchObject({ strength: 50, category_id: tag });
    expect(String(row?.enc)).toMatch(/^[A-Za-z0-9+/]+=*$/);
    expect(
      JSON.stringify(await cloudSql(cloud, "SELECT * FROM public.contacts WHERE user_id=$1", [userId])),
    ).not.toMatch(/孙丽|青松|合伙人|"136"/);
    const [tagRow] = await cloudSql(cloud, "SELECT name, enc, color FROM public.rel_categories WHERE id=$1", [tag]);
    expect(tagRow).toMatchObject({ name: null, color: "#c9953a" });

    // B: locked at first, it skips sealed rows; the wrong passphrase is refused.
    await B.ds.sync(userId);
    expect(await names(B)).toEqual([]);
    await expect(B.ds.enableE2EE(userId, "别的口令")).rejects.toThrow("口令不正确（与该账号已设的加密口令不一致）");
    await expect(B.ds.unlockE2EE(userId, "别的口令")).rejects.toThrow("口令不正确");
    await B.ds.unlockE2EE(userId, PASS);
    expect(await names(B)).toEqual(["孙丽"]);
    expect((await B.ds.readLocal(userId)).categories.map((c) => c.name)).toEqual(["投资人"]);

    await A.ds.disableE2EE(userId);
    expect(
      await cloudSql(cloud, "SELECT count(*)::int AS n FROM public.e2ee_config WHERE user_id=$1", [userId]),
    ).toEqual([{ n: 0 }]);
    expect(await cloudSql(cloud, "SELECT name, enc FROM public.contacts WHERE id=$1", [id])).toEqual([
      { name: "孙丽", enc: null },
    ]);
  });

  test("contact text stays on the device while encryption is on or sync is local, also before a new run's first pass", async () => {
    expect(await A.ds.keepsDataOnDevice(userId)).toBe(false);
    await A.ds.enableE2EE(userId, PASS);
    expect(await A.ds.keepsDataOnDevice(userId)).toBe(true);
    // The next start on the same data folder, before any pass has read the stored state.
    const next = new LocalDataSource({
      bridge: createSqlBridge(A.serve.invoke),
      cloud: () => A.ds.cloud(),
      credentials: null,
    });
    await next.init();
    expect(next.getE2EE()).toEqual({ enabled: false, unlocked: false });
    expect(await next.keepsDataOnDevice(userId)).toBe(true);

    await A.ds.disableE2EE(userId);
    expect(await A.ds.keepsDataOnDevice(userId)).toBe(false);
    await A.ds.setSyncMode(userId, "local");
    expect(await A.ds.keepsDataOnDevice(userId)).toBe(true);
  });

  test("unlocking an account without encryption is refused", async () => {
    await expect(A.ds.unlockE2EE(userId, PASS)).rejects.toThrow("该账号尚未启用加密");
  });

  test("a locked device keeps its changes pending; a tampered envelope is skipped and the cursor passes it", async () => {
    const [good, bad] = [newId(), newId()];
    await A.ds.createContact(userId, { id: bad, name: "被篡改" });
    await A.ds.createContact(userId, { id: good, name: "完好" });
    await A.ds.enableE2EE(userId, PASS);
    await B.ds.unlockE2EE(userId, PASS);
    await B.ds.sync(userId);
    expect((await names(B)).sort()).toEqual(["完好", "被篡改"]);

    // Tamper with one envelope in the cloud; it becomes the newest change.
    const [tampered] = await cloudSql(
      cloud,
      "UPDATE public.contacts SET enc = overlay(enc placing (CASE WHEN substr(enc, 20, 1) = 'A' THEN 'B' ELSE 'A' END) from 20 for 1) WHERE id=$1 RETURNING sync_seq",
      [bad],
    );
    await B.ds.sync(userId);
    expect(Number(await B.ds.cursor(pullCursorKey("contacts")))).toBeLessThan(Number(tampered?.sync_seq));
    await A.ds.updateContact(userId, good, { notes: "later" });
    await A.ds.sync(userId);
    await B.ds.sync(userId);
    // The later good row moved the cursor; the bad row kept its old local content.
    const onB = await B.sql("SELECT name, notes FROM contacts ORDER BY name");
    expect(onB).toEqual([
      { name: "完好", notes: "later" },
      { name: "被篡改", notes: null },
    ]);
  });

  test("a new device of an encrypted account is locked from its first pass, sends nothing in the clear, and shows everything once unlocked", async () => {
    const before = [newId(), newId()];
    await A.ds.createContact(userId, { id: before[0]!, name: "早先一" });
    await A.ds.createContact(userId, { id: before[1]!, name: "早先二" });
    await A.ds.enableE2EE(userId, PASS);
    // Written in the clear by a client that does not seal (the browser edition): the newest row,
    // so a locked device's cursor passes the sealed rows before it.
    const browser = await signIn(cloud, email);
    const plain = newId();
    const t = new Date().toISOString();
    const { error } = await browser
      .from("contacts")
      .insert({ id: plain, user_id: userId, name: "网页新建", created_at: t, updated_at: t });
    expect(error).toBeNull();

    const local = "dev-" + newId();
    const C = await device(await signIn(cloud, email));
    const mine = newId();
    await C.ds.createContact(local, { id: mine, name: "新设备私人", phone: "13900000000" });
    await C.ds.claimAccount(local, userId);
    await C.ds.sync(userId);
    expect(C.ds.getE2EE()).toEqual({ enabled: true, unlocked: false });
    expect(await C.ds.pendingCount(userId)).toBe(1);
    expect((await names(C)).sort()).toEqual(["新设备私人", "网页新建"]);
    const leaked = await cloudSql(cloud, "SELECT count(*)::int AS n FROM public.contacts WHERE id=$1", [mine]);
    expect(leaked).toEqual([{ n: 0 }]);

    // Locked in the next run too, before any pass.
    const again = await device(await signIn(cloud, email));
    expect(again.ds.getE2EE()).toEqual({ enabled: false, unlocked: false });

    await C.ds.unlockE2EE(userId, PASS);
    expect((await names(C)).sort()).toEqual(["新设备私人", "早先一", "早先二", "网页新建"]);
    const [sent] = await cloudSql(cloud, "SELECT name, phone, enc FROM public.contacts WHERE id=$1", [mine]);
    expect(sent).toMatchObject({ name: null, phone: null });
    expect(sent?.enc).toBeTruthy();
    // The row that reached the account in the clear went out again, sealed.
    await C.ds.sync(userId);
    expect(
      await cloudSql(cloud, "SELECT name, enc IS NOT NULL AS sealed FROM public.contacts WHERE id=$1", [plain]),
    ).toEqual([{ name: null, sealed: true }]);
    const all = JSON.stringify(await cloudSql(cloud, "SELECT * FROM public.contacts WHERE user_id=$1", [userId]));
    expect(all).not.toMatch(/新设备私人|13900000000|早先|网页新建/);
    await A.ds.sync(userId);
    expect((await names(A)).sort()).toEqual(["新设备私人", "早先一", "早先二", "网页新建"]);
  });

  test("a locked device whose remembered passphrase turns up fetches what it passed over, with nothing to send", async () => {
    const ids = [newId(), newId()];
    await A.ds.createContact(userId, { id: ids[0]!, name: "封存一" });
    await A.ds.createContact(userId, { id: ids[1]!, name: "封存二" });
    await A.ds.enableE2EE(userId, PASS);
    // The newest row is in the clear, so the locked device's cursor passes the sealed ones.
    const t = new Date().toISOString();
    const { error } = await (
      await signIn(cloud, email)
    )
      .from("contacts")
      .insert({ id: newId(), user_id: userId, name: "网页新建", created_at: t, updated_at: t });
    expect(error).toBeNull();
    await B.ds.sync(userId);
    expect(B.ds.getE2EE()).toEqual({ enabled: true, unlocked: false });
    expect(await names(B)).toEqual(["网页新建"]);
    // The keyring answers now: the next pass holds the key and moves the cursor back.
    B.keyring.set(e2eePassKey(userId), PASS);
    expect(await B.ds.pendingCount(userId)).toBe(0);
    expect(await B.ds.sync(userId)).toBe(true);
    expect(B.ds.getE2EE()).toEqual({ enabled: true, unlocked: true });
    expect((await names(B)).sort()).toEqual(["封存一", "封存二", "网页新建"]);
  });

  test("turning encryption off on one device turns it off on the others; a new passphrase locks them", async () => {
    const id = newId();
    await A.ds.createContact(userId, { id, name: "共同" });
    await A.ds.enableE2EE(userId, PASS);
    await B.ds.unlockE2EE(userId, PASS);
    await A.ds.disableE2EE(userId);
    await B.ds.sync(userId);
    expect(B.ds.getE2EE()).toEqual({ enabled: false, unlocked: false });
    expect(B.keyring.size).toBe(0);
    await B.ds.createContact(userId, { id: newId(), name: "明文新人" });
    await B.ds.sync(userId);
    await A.ds.sync(userId);
    expect((await names(A)).sort()).toEqual(["共同", "明文新人"]);

    await A.ds.enableE2EE(userId, "另一个口令-2");
    await B.ds.sync(userId);
    expect(B.ds.getE2EE()).toEqual({ enabled: true, unlocked: false });
    await B.ds.unlockE2EE(userId, "另一个口令-2");
    expect(B.ds.getE2EE()).toEqual({ enabled: true, unlocked: true });
  });

  /** What anyone holding one of the account's sessions can send: a raw REST request with its token. */
  async function asAttacker(method: "DELETE" | "POST", table: string, body?: object) {
    const session = (await (await signIn(cloud, email)).auth.getSession()).data.session!;
    const query = method === "DELETE" ? `?user_id=eq.${userId}` : "?on_conflict=user_id";
    const res = await fetch(`${cloud.url}/rest/v1/${table}${query}`, {
      method,
      headers: {
        apikey: cloud.anonKey,
        authorization: `Bearer ${session.access_token}`,
        "content-type": "application/json",
        prefer: "resolution=merge-duplicates",
      },
      body: body ? JSON.stringify(body) : undefined,
    });
    expect(res.ok).toBe(true);
  }
  const settingRows = () =>
    cloudSql(cloud, "SELECT salt FROM public.e2ee_config WHERE user_id=$1", [userId]).then((r) => r.map((x) => x.salt));
  const cloudContact = (id: string) =>
    cloudSql(cloud, "SELECT name, phone, enc IS NOT NULL AS sealed FROM public.contacts WHERE id=$1", [id]);

  test("the account's setting deleted with a raw request: the devices keep sealing, put it back and tell the user", async () => {
    const [old, made] = [newId(), newId()];
    await A.ds.createContact(userId, { id: old, name: "旧识" });
    await A.ds.enableE2EE(userId, PASS);
    await B.ds.unlockE2EE(userId, PASS);
    const [salt] = await settingRows();

    await asAttacker("DELETE", "e2ee_config");
    expect(await settingRows()).toEqual([]);
    await A.ds.updateContact(userId, old, { phone: "13800000000" });
    await A.ds.createContact(userId, { id: made, name: "新朋友", phone: "13911112222" });
    await A.ds.sync(userId);

    expect(A.ds.getE2EE()).toEqual({ enabled: true, unlocked: true, changedWithoutPassphrase: true });
    expect(await cloudContact(old)).toEqual([{ name: null, phone: null, sealed: true }]);
    expect(await cloudContact(made)).toEqual([{ name: null, phone: null, sealed: true }]);
    // Put back as it was: the same salt, and a verifier the passphrase opens.
    expect(await settingRows()).toEqual([salt]);
    await B.ds.sync(userId);
    expect(B.ds.getE2EE()).toEqual({ enabled: true, unlocked: true });
    expect((await names(B)).sort()).toEqual(["新朋友", "旧识"]);

    // A made-up mark changes nothing either.
    await asAttacker("DELETE", "e2ee_config");
    await asAttacker("POST", "e2ee_departure", { user_id: userId, salt, mark: "bm90IGEgbWFyaw==", updated_at: "x" });
    await B.ds.updateContact(userId, made, { notes: "仍然加密" });
    await B.ds.sync(userId);
    expect(B.ds.getE2EE()).toEqual({ enabled: true, unlocked: true, changedWithoutPassphrase: true });
    const [notes] = await cloudSql(cloud, "SELECT notes, enc IS NOT NULL AS sealed FROM public.contacts WHERE id=$1", [
      made,
    ]);
    expect(notes).toEqual({ notes: null, sealed: true });
    expect(
      JSON.stringify(await cloudSql(cloud, "SELECT * FROM public.contacts WHERE user_id=$1", [userId])),
    ).not.toMatch(/旧识|新朋友|13800000000|13911112222|仍然加密/);

    // The notice stays, also in the next run, until the user has seen it.
    const next = new LocalDataSource({
      bridge: createSqlBridge(B.serve.invoke),
      cloud: () => B.ds.cloud(),
      credentials: null,
    });
    await next.init();
    await next.sync(userId);
    expect(next.getE2EE()).toMatchObject({ changedWithoutPassphrase: true });
    await next.dismissE2EEChange();
    expect(next.getE2EE()).toEqual({ enabled: true, unlocked: false });
    await B.ds.dismissE2EEChange();
    await B.ds.sync(userId);
    expect(B.ds.getE2EE()).toEqual({ enabled: true, unlocked: true });
  });

  test("a departure mark from an earlier time encryption was on does not turn the devices off", async () => {
    await A.ds.enableE2EE(userId, PASS);
    await A.ds.disableE2EE(userId);
    const [earlier] = await cloudSql(cloud, "SELECT salt, mark FROM public.e2ee_departure WHERE user_id=$1", [userId]);
    expect(earlier?.mark).toBeTruthy();
    await A.ds.enableE2EE(userId, PASS);
    await B.ds.unlockE2EE(userId, PASS);

    await asAttacker("DELETE", "e2ee_config");
    await asAttacker("POST", "e2ee_departure", { user_id: userId, ...earlier, updated_at: new Date().toISOString() });
    const id = newId();
    await B.ds.createContact(userId, { id, name: "重放" });
    await B.ds.sync(userId);
    expect(B.ds.getE2EE()).toEqual({ enabled: true, unlocked: true, changedWithoutPassphrase: true });
    expect(await cloudContact(id)).toEqual([{ name: null, phone: null, sealed: true }]);
  });

  test("a locked device follows a departure only once its passphrase proves the mark; without a mark it says so", async () => {
    await A.ds.enableE2EE(userId, PASS);
    await B.ds.sync(userId);
    expect(B.ds.getE2EE()).toEqual({ enabled: true, unlocked: false });

    await asAttacker("DELETE", "e2ee_config");
    await B.ds.sync(userId);
    expect(B.ds.getE2EE()).toEqual({ enabled: true, unlocked: false, changedWithoutPassphrase: true });

    await A.ds.disableE2EE(userId);
    const id = newId();
    await B.ds.createContact(userId, { id, name: "待定" });
    await B.ds.sync(userId);
    // It cannot check the mark: still locked, the change held back.
    expect(B.ds.getE2EE()).toMatchObject({ enabled: true, unlocked: false });
    expect(await cloudContact(id)).toEqual([]);
    await expect(B.ds.unlockE2EE(userId, "别的口令-1")).rejects.toThrow("该账号尚未启用加密");
    await B.ds.unlockE2EE(userId, PASS);
    expect(B.ds.getE2EE()).toEqual({ enabled: false, unlocked: false });
    expect(await cloudContact(id)).toEqual([{ name: "待定", phone: "", sealed: false }]);
  });

  test("a locked device cannot turn encryption off", async () => {
    await A.ds.enableE2EE(userId, PASS);
    await B.ds.sync(userId);
    await expect(B.ds.disableE2EE(userId)).rejects.toThrow("加密已锁定：先用口令解锁，才能关闭加密");
    expect(await settingRows()).toHaveLength(1);
  });

  test("a refused delete of the account's setting leaves encryption on", async () => {
    await A.ds.enableE2EE(userId, PASS);
    await cloudSql(cloud, "REVOKE DELETE ON public.e2ee_config FROM authenticated");
    try {
      await expect(A.ds.disableE2EE(userId)).rejects.toThrow();
    } finally {
      await cloudSql(cloud, "GRANT DELETE ON public.e2ee_config TO authenticated");
    }
    expect(A.ds.getE2EE()).toEqual({ enabled: true, unlocked: true });
    // Nor is a departure mark left behind for the row's next disappearance.
    expect(await cloudSql(cloud, "SELECT mark FROM public.e2ee_departure WHERE user_id=$1", [userId])).toEqual([]);
  });
});

describe("another account on the same device", () => {
  test("pulls its own rows from the start and is not held to the last account's encryption", async () => {
    // The second account already has a contact in the cloud from a device of its own, written
    // before the first account's last pass on this one.
    const other = await signUp(cloud);
    const elsewhere = await device(other.client);
    await elsewhere.ds.createContact(other.userId, { id: newId(), name: "早先的联系人" });
    await elsewhere.ds.sync(other.userId);

    let signedIn = await signIn(cloud, email);
    const shared = await device(() => signedIn);
    await shared.ds.createContact(userId, { id: newId(), name: "第一个账号的人" });
    await shared.ds.enableE2EE(userId, "第一个账号的口令");
    expect(await shared.ds.pendingCount(userId)).toBe(0);

    // Signed out, and the other account signed in on the same device.
    signedIn = await signIn(cloud, other.email);
    const id = newId();
    await shared.ds.createContact(other.userId, { id, name: "本机新人" });
    await shared.ds.sync(other.userId);

    expect(await shared.ds.pendingCount(other.userId)).toBe(0);
    expect(shared.ds.getE2EE()).toEqual({ enabled: false, unlocked: false });
    const [row] = await cloudSql(cloud, "SELECT name, enc FROM public.contacts WHERE id=$1", [id]);
    expect(row).toEqual({ name: "本机新人", enc: null });
    expect(await cloudSql(cloud, "SELECT 1 FROM public.e2ee_config WHERE user_id=$1", [other.userId])).toEqual([]);
    const mine = (await shared.ds.readLocal(other.userId)).contacts.map((c) => c.name).sort();
    expect(mine).toEqual(["早先的联系人", "本机新人"].sort());
  });
});
