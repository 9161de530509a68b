// The cloud data source against the real local cloud, through the official client.
import { afterEach, beforeAll, expect, inject, test, vi } from "vitest";

import { CloudDataSource } from "../../src/data/cloudDataSource";
import { newId } from "../../src/data/records";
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

test("a contact sealed by another device is listed with its fields empty", async () => {
  const id = newId();
  const now = new Date().toISOString();
  await cloudSql(
    cloud,
    "INSERT INTO public.contacts (id, user_id, name, strength, enc, created_at, updated_at) VALUES ($1,$2,NULL,77,'c2VhbGVk',$3,$3)",
    [id, userId, now],
  );
  const sealed = (await ds.load(userId)).contacts.find((c) => c.id === id);
  expect(sealed).toMatchObject({ name: null, strength: 77 });
});

test("writes raise the cloud's message", async () => {
  const other = await signUp(cloud);
  const stranger = new CloudDataSource(other.client);
  // Writing rows under someone else's id is refused by row security.
  await expect(stranger.createContact(userId, { id: newId(), name: "x" })).rejects.toThrow(
    /row-level security|permission|policy/i,
  );
});
