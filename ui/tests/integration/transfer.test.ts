// Import, export and backup against the real SQL bridge: what leaves one data folder as vCard
// comes back the same in an empty one, batches are written whole or not at all, and restoring a
// backup never writes over a newer local row.
import { afterAll, beforeAll, describe, expect, test } from "vitest";

import { LocalDataSource } from "../../src/data/localDataSource";
import { newContactRecord, newId, type Contact } from "../../src/data/records";
import { backupJson, readBackup } from "../../src/workspace/transfer/backup";
import { IMPORT_FIELDS } from "../../src/cards/importRow";
import { inBatches, planWrites, previewImport } from "../../src/cards/importPlan";
import { contactsToVcard } from "../../src/cards/vcardExport";
import { parseVcard } from "../../src/cards/vcardImport";
import { localOnlyStore } from "./devices";
import { startServeBridge, type ServeBridge } from "./serveBridge";

const USER = "dev-22222222-2222-4222-8222-222222222222";
const serves: ServeBridge[] = [];

async function freshStore(): Promise<LocalDataSource> {
  const serve = await startServeBridge();
  serves.push(serve);
  return localOnlyStore(serve, USER);
}

let source: LocalDataSource;
let target: LocalDataSource;
beforeAll(async () => {
  [source, target] = await Promise.all([freshStore(), freshStore()]);
});
afterAll(() => Promise.all(serves.map((s) => s.stop())));

const people: Contact[] = [
  newContactRecord({
    id: newId(),
    user_id: USER,
    name: "Zoë Martin, PhD",
    company: "Globex; R&D",
    role: "Head of Research",
    phone: "+33 1 23 45 67 89",
    email: "zoe@globex.fr",
    city: "Lyon",
    birthday: "1980-04-12",
    notes: "Met in Lyon\nLikes tea; no coffee, ever",
  }),
  newContactRecord({ id: newId(), user_id: USER, name: "李雷", company: "北京科技", role: "", phone: "13900001111" }),
  newContactRecord({ id: newId(), user_id: USER, name: "Bo", company: "", role: "", phone: "" }),
];

const fields = (c: Contact) => Object.fromEntries(IMPORT_FIELDS.map((f) => [f, c[f]]));
const byName = (a: Contact, b: Contact) => (a.name ?? "").localeCompare(b.name ?? "");

test("contacts exported as vCard and imported into an empty data folder are the same contacts", async () => {
  await source.createContacts(USER, people);
  const exported = contactsToVcard((await source.readLocal(USER)).contacts);

  const parsed = parseVcard(exported);
  if (!parsed.ok) throw new Error(parsed.error.detail);
  const preview = previewImport(parsed.rows, (await target.readLocal(USER)).contacts);
  expect(preview.duplicates).toBe(0);
  const writes = planWrites(preview, [], USER, newId);
  for (const batch of inBatches(writes.creates, 2)) await target.createContacts(USER, batch);

  const back = (await target.readLocal(USER)).contacts.sort(byName);
  expect(back.map(fields)).toEqual([...people].sort(byName).map(fields));
  expect(back.every((c) => c.strength === 50 && c.interaction_count === 0)).toBe(true);
  expect(await target.pendingCount(USER)).toBe(3);
});

test("a batch that cannot be written leaves nothing of itself behind", async () => {
  const before = (await target.readLocal(USER)).contacts.length;
  const id = newId();
  const clash = [
    newContactRecord({ id, user_id: USER, name: "One" }),
    newContactRecord({ id, user_id: USER, name: "Two" }),
  ];
  await expect(target.createContacts(USER, clash)).rejects.toThrow(/UNIQUE/);
  expect((await target.readLocal(USER)).contacts).toHaveLength(before);
});

test("merging fills only the fields a contact leaves empty", async () => {
  const bo = (await target.readLocal(USER)).contacts.find((c) => c.name === "Bo")!;
  const zoe = (await target.readLocal(USER)).contacts.find((c) => c.name?.startsWith("Zoë"))!;
  await target.mergeContacts(USER, [
    { id: bo.id, patch: { city: "Oslo", email: "bo@x.org" } },
    { id: zoe.id, patch: { notes: null, phone: undefined } },
  ]);
  const after = (await target.readLocal(USER)).contacts;
  expect(after.find((c) => c.id === bo.id)).toMatchObject({ city: "Oslo", email: "bo@x.org", name: "Bo" });
  expect(fields(after.find((c) => c.id === zoe.id)!)).toEqual(fields(zoe));
});

test("restoring a backup adds what is missing and never writes over a newer local row", async () => {
  const rows = await source.allRows(USER);
  const text = backupJson(rows, new Date().toISOString());
  const [zoe, lei] = rows.contacts.sort(byName).slice(-2) as [Contact, Contact];

  // Locally: Zoë changed after the backup was made; 李雷 deleted from the local folder's view by
  // an older edit that the backup's copy is newer than.
  await source.updateContact(USER, zoe.id, { city: "Paris" });
  const old = "2000-01-01T00:00:00.000Z";
  await source.bridge.execute(source.db, "UPDATE contacts SET company='Old Co', updated_at=? WHERE id=?", [
    old,
    lei.id,
  ]);
  await source.bridge.execute(source.db, "DELETE FROM contacts WHERE name='Bo'", []);

  const backup = readBackup(text);
  if (!backup.ok) throw new Error(backup.error.detail);
  const written = await source.restoreRows(USER, backup.rows);
  expect(written).toEqual({ contacts: 2, categories: 0, reminders: 0 });

  const now = (await source.readLocal(USER)).contacts;
  expect(now.find((c) => c.id === zoe.id)?.city).toBe("Paris");
  expect(now.find((c) => c.id === lei.id)?.company).toBe("北京科技");
  expect(now.map((c) => c.name).sort()).toEqual(["Bo", "Zoë Martin, PhD", "李雷"].sort());
});

describe("a backup that is faulty anywhere restores nothing at all", () => {
  const good = () => newContactRecord({ id: newId(), user_id: USER, name: "好人" });
  const ahead = "2999-01-01T00:00:00.000Z";
  test.each([
    ["text in a number column", { strength: "高" }, '"strength" is "高"'],
    ["an id of any length", { id: "x".repeat(300) }, '"id" is'],
    ["an edit time far ahead, which would pin the contact", { updated_at: ahead }, "which lies in the future"],
    ["a deletion, which would hide the contact", { deleted_at: "2024-01-01T00:00:00.000Z" }, '"deleted_at"'],
    ["a broken character", { notes: "\ud800" }, "lone UTF-16 surrogate"],
  ])("%s", async (_what, fault, detail) => {
    const store = await freshStore();
    const kept = newContactRecord({ id: newId(), user_id: USER, name: "原来就在" });
    await store.createContacts(USER, [kept]);
    const before = await store.allRows(USER);
    // The faulty row comes last, after rows that are fine, so a write in order would have begun.
    const bad = { ...kept, name: "被改写", ...fault } as Contact;
    const rows = { contacts: [good(), good(), bad], categories: [], reminders: [] };
    await expect(store.restoreRows(USER, rows)).rejects.toThrow(detail);
    expect(await store.allRows(USER)).toEqual(before);
    expect(await store.pendingCount(USER)).toBe(1);
  });
});
