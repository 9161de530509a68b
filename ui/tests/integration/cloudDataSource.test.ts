// The cloud data source against the real local cloud, through the official client.
import { afterEach, beforeAll, expect, inject, test, vi } from "vitest";

import { CloudDataSource, SEALED_ACCOUNT_MESSAGE } from "../../src/data/cloudDataSource";
import { newContactRecord, newId, type Contact } from "../../src/data/records";
import { cloudSql, signUp } from "./cloudHarness";

const cloud = inject("cloud");
let ds: CloudDataSource;
let userId: string;

beforeAll(async () => {
  const account = await signUp(cloud);
  ds = new CloudDataSource(account.client);
  userId = account.userId;
});

afterEach(() => vi.restoreAllMocks());

test("writes land in the cloud and read back as a Dataset; deletions hide rows but keep them", async () => {
  const [a, b, tag] = [newId(), newId(), newId()];
  await ds.createContact(userId, { id: a, name: "周杰", company: "远山科技" });
  await ds.createContact(userId, { id: b, name: "吴敏" });
  await ds.createCategory(userId, { id: tag, name: "同事", color: "#4aa3df", sort: 1 });
  await ds.bulkAssignCategory(userId, [a, b], tag);
  await ds.updateContact(userId, b, { notes: "喜欢爬山", strength: 80 });
  await ds.setReminder(userId, a, { frequency_days: 14, enabled: 1 });
  await ds.setReminder(userId, a, { frequency_days: 14, enabled: 0 });

  let data = await ds.load(userId);
  expect(data.contacts.map((c) => c.name)).toEqual(["吴敏", "周杰"]);
  expect(data.contacts[1]).toMatchObject({ company: "远山科技", role: "", phone: "", strength: 50, category_id: tag });
  expect(data.categories.map((c) => c.name)).toEqual(["同事"]);
  // A reminder switched off stays in the cloud map, unlike the local one.
  expect(data.reminders).toEqual({ [a]: { frequency_days: 14, enabled: 0 } });

  await ds.deleteCategory(userId, tag);
  await ds.updateContact(userId, b, { deleted_at: new Date().toISOString() });
  data = await ds.load(userId);
  expect(data.categories).toEqual([]);
  expect(data.contacts.map((c) => [c.name, c.category_id])).toEqual([["周杰", null]]);
  const kept = await cloudSql(cloud, "SELECT deleted_at FROM public.rel_categories WHERE id=$1", [tag]);
  expect(kept[0]?.deleted_at).not.toBeNull();
});

test("in the browser a tag colour that is not #rrggbb, however it came, reads and is written as the default colour", async () => {
  const URL_COLOUR = "url(https://colour.example.test/dot.png)";
  const [made, restored, foreign] = [newId(), newId(), newId()];
  const t = new Date().toISOString();
  await ds.createCategory(userId, { id: made, name: "新", color: URL_COLOUR, sort: 7 });
  const tag = { user_id: userId, name: "备份", color: URL_COLOUR, sort: 8, preset_key: "" };
  await ds.restoreRows(userId, {
    contacts: [],
    categories: [{ ...tag, id: restored, created_at: t, updated_at: t, deleted_at: null }],
    reminders: [],
  });
  await cloudSql(
    cloud,
    "INSERT INTO public.rel_categories (id,user_id,name,color,sort,preset_key,created_at,updated_at) VALUES ($1,$2,'外来',$3,9,'',$4,$4)",
    [foreign, userId, URL_COLOUR, t],
  );
  const stored = await cloudSql(cloud, "SELECT id, color FROM public.rel_categories WHERE id = ANY($1)", [
    [made, restored],
  ]);
  expect(stored.map((r) => r.color)).toEqual(["#5856d6", "#5856d6"]);
  const shown = (await ds.load(userId)).categories.filter((c) => [made, restored, foreign].includes(c.id));
  expect(shown.map((c) => c.color)).toEqual(["#5856d6", "#5856d6", "#5856d6"]);
  for (const id of [made, restored, foreign]) await ds.deleteCategory(userId, id);
});

test("a failed tag read still returns the contacts with their tag ids", async () => {
  const tag = newId();
  await ds.createCategory(userId, { id: tag, name: "朋友", color: "#34c759", sort: 2 });
  await ds.createContact(userId, { id: newId(), name: "陈晨" });
  const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
  await cloudSql(cloud, "REVOKE SELECT ON public.rel_categories FROM authenticated");
  try {
    const data = await ds.load(userId);
    expect(data.contacts.map((c) => c.name)).toContain("陈晨");
    expect(data.categories).toEqual([]);
    expect(warn).toHaveBeenCalledWith("fetchCategories (可能未同步)", expect.any(String));
  } finally {
    await cloudSql(cloud, "GRANT SELECT ON public.rel_categories TO authenticated");
  }
});

// Encryption on, as another device leaves the account: its settings row, its rows sealed, or both.
test.each([
  ["the settings row", true, false],
  ["a sealed row", false, true],
  ["both", true, true],
])("an account sealed elsewhere (%s) loads empty, marked sealed, and takes no write", async (_, config, row) => {
  const account = await signUp(cloud);
  const sealedDs = new CloudDataSource(account.client);
  const uid = account.userId;
  const plain = newId();
  await sealedDs.createContact(uid, { id: plain, name: "周杰" });
  const now = new Date().toISOString();
  if (config) {
    await cloudSql(
      cloud,
      "INSERT INTO public.e2ee_config (user_id, salt, verifier, updated_at) VALUES ($1,'c2FsdA','dmVy',$2)",
      [uid, now],
    );
  }
  if (row) {
    await cloudSql(
      cloud,
      "INSERT INTO public.contacts (id, user_id, name, strength, enc, created_at, updated_at) VALUES ($1,$2,NULL,77,'c2VhbGVk',$3,$3)",
      [newId(), uid, now],
    );
  }
  expect(await sealedDs.load(uid)).toEqual({ contacts: [], categories: [], reminders: {} });
  expect(sealedDs.isSealed()).toBe(true);

  const rows = () => cloudSql(cloud, "SELECT * FROM public.contacts WHERE user_id=$1 ORDER BY id", [uid]);
  const before = await rows();
  const writes = [
    () => sealedDs.createContact(uid, { id: newId(), name: "x" }),
    () => sealedDs.updateContact(uid, plain, { notes: "x" }),
    () => sealedDs.bulkAssignCategory(uid, [plain], null),
    () => sealedDs.createCategory(uid, { id: newId(), name: "x", color: "#4aa3df", sort: 1 }),
    () => sealedDs.setReminder(uid, plain, { frequency_days: 7, enabled: 1 }),
    () => sealedDs.createContacts(uid, [newContactRecord({ id: newId(), user_id: uid, name: "x" })]),
    () => sealedDs.mergeContacts(uid, [{ id: plain, patch: { city: "x" } }]),
    () => sealedDs.restoreRows(uid, { contacts: [], categories: [], reminders: [] }),
    // A backup would hold only envelopes the page cannot open.
    () => sealedDs.allRows(uid),
  ];
  for (const write of writes) await expect(write()).rejects.toThrow(SEALED_ACCOUNT_MESSAGE);
  // A write also asks the cloud itself: a page that loaded before encryption was turned on.
  if (config) {
    const stale = new CloudDataSource(account.client);
    await expect(stale.updateContact(uid, plain, { notes: "x" })).rejects.toThrow(SEALED_ACCOUNT_MESSAGE);
  }
  expect(await rows()).toEqual(before);
  const others = await cloudSql(
    cloud,
    "SELECT (SELECT count(*) FROM public.rel_categories WHERE user_id=$1) + (SELECT count(*) FROM public.reminders WHERE user_id=$1) AS n",
    [uid],
  );
  expect(Number(others[0]!.n)).toBe(0);
});

test("an account whose encryption was turned off elsewhere reads and writes again", async () => {
  const account = await signUp(cloud);
  const again = new CloudDataSource(account.client);
  const uid = account.userId;
  await cloudSql(
    cloud,
    "INSERT INTO public.e2ee_config (user_id, salt, verifier, updated_at) VALUES ($1,'c2FsdA','dmVy',$2)",
    [uid, new Date().toISOString()],
  );
  await again.load(uid);
  expect(again.isSealed()).toBe(true);
  await cloudSql(cloud, "DELETE FROM public.e2ee_config WHERE user_id=$1", [uid]);
  // The change feed brings the page to load again.
  await again.load(uid);
  expect(again.isSealed()).toBe(false);
  await again.createContact(uid, { id: newId(), name: "吴敏" });
  expect((await again.load(uid)).contacts.map((c) => c.name)).toEqual(["吴敏"]);
});

test("writes raise the cloud's message", async () => {
  const other = await signUp(cloud);
  const stranger = new CloudDataSource(other.client);
  // Writing rows under someone else's id is refused by row security.
  await expect(stranger.createContact(userId, { id: newId(), name: "x" })).rejects.toThrow(
    /row-level security|permission|policy/i,
  );
  // An edit that row security lets through to no row is not taken for a saved one.
  const theirs = newId();
  await ds.createContact(userId, { id: theirs, name: "别人的" });
  await expect(stranger.updateContact(other.userId, theirs, { name: "x" })).rejects.toMatchObject({
    key: "error.rowGone",
  });
  await expect(stranger.updateCategory(other.userId, newId(), { name: "x" })).rejects.toMatchObject({
    key: "error.rowGone",
  });
});

test("imports, merges and backups read every page and write in one go; a restore writes only what is missing or older", async () => {
  const account = await signUp(cloud);
  const mine = new CloudDataSource(account.client);
  const uid = account.userId;
  const people = Array.from({ length: 1205 }, (_, i) =>
    newContactRecord({ id: newId(), user_id: uid, name: `人${i}`, strength: i % 100, city: "Lyon" }),
  );
  await mine.createContacts(uid, people);
  const tag = newId();
  await mine.createCategory(uid, { id: tag, name: "同事", color: "#4aa3df", sort: 1 });
  await mine.bulkAssignCategory(
    uid,
    people.map((p) => p.id),
    tag,
  );
  const loaded = (await mine.load(uid)).contacts;
  expect(loaded).toHaveLength(people.length);
  expect(loaded.every((c) => c.category_id === tag)).toBe(true);
  expect(loaded.map((c) => c.strength)).toEqual(people.map((c) => c.strength).sort((a, b) => (b ?? 0) - (a ?? 0)));

  // A merge fills the fields it names and leaves every other column as it was; a contact gone
  // from the cloud is passed over.
  const [a, b, gone] = people as [Contact, Contact, Contact];
  await mine.updateContact(uid, a.id, { interaction_count: 7 });
  await cloudSql(cloud, "DELETE FROM public.contacts WHERE id=$1", [gone.id]);
  await mine.mergeContacts(uid, [
    { id: a.id, patch: { email: "a@x.org", city: null } },
    { id: gone.id, patch: { email: "gone@x.org" } },
  ]);
  const [merged] = await cloudSql(cloud, "SELECT * FROM public.contacts WHERE id=$1", [a.id]);
  expect(merged).toMatchObject({ email: "a@x.org", city: "Lyon", name: a.name, interaction_count: 7 });
  expect(await cloudSql(cloud, "SELECT 1 FROM public.contacts WHERE id=$1", [gone.id])).toEqual([]);

  await mine.setReminder(uid, b.id, { frequency_days: 9, enabled: 0 });
  const backup = await mine.allRows(uid);
  expect(backup.contacts).toHaveLength(people.length - 1);
  expect(backup.contacts.every((c) => !("enc" in c))).toBe(true);
  expect(backup.reminders).toMatchObject([{ contact_id: b.id, frequency_days: 9, enabled: 0 }]);

  // Since the backup: a changed (newer in the cloud), b made older, the reminder deleted outright.
  await mine.updateContact(uid, a.id, { city: "Paris" });
  await cloudSql(
    cloud,
    "UPDATE public.contacts SET company='Old Co', updated_at='2000-01-01T00:00:00.000Z' WHERE id=$1",
    [b.id],
  );
  await cloudSql(cloud, "DELETE FROM public.reminders WHERE contact_id=$1", [b.id]);
  // A file that names b twice and carries a column of its own.
  const older = { ...backup.contacts.find((c) => c.id === b.id)!, updated_at: "2001-01-01T00:00:00.000Z" };
  const crafted = { ...backup, contacts: [...backup.contacts, older].map((c) => ({ ...c, enc: "c2VhbGVk" })) };
  expect(await mine.restoreRows(uid, crafted)).toEqual({ contacts: 1, categories: 0, reminders: 1 });
  const rows = await cloudSql(cloud, "SELECT id, city, company, enc FROM public.contacts WHERE id = ANY($1)", [
    [a.id, b.id],
  ]);
  expect(Object.fromEntries(rows.map((r) => [r.id, [r.city, r.company, r.enc]]))).toEqual({
    [a.id]: ["Paris", null, null],
    [b.id]: ["Lyon", b.company ?? null, null],
  });
  expect((await mine.load(uid)).reminders).toEqual({ [b.id]: { frequency_days: 9, enabled: 0 } });
});
