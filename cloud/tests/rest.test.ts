// Every table call the interface makes (cloud data source, sync engine, encryption), through
// the official client, with the answers the interface relies on.
import { describe, expect, it } from "vitest";
import { randomUUID } from "node:crypto";
import { CONTACT_COLUMNS, TAG_COLUMNS, contactRow, newUser, now, tagRow } from "./helpers.ts";

const CONTACT_PULL = [...CONTACT_COLUMNS, "enc"].join(",");
const TAG_PULL = [...TAG_COLUMNS, "enc"].join(",");

describe("cloud data source", () => {
  it("creates, loads, edits and tags contacts", async () => {
    const { client: c, id: uid } = await newUser();
    const t = now();
    const ids = [randomUUID(), randomUUID(), randomUUID()];
    for (const [i, id] of ids.entries()) {
      const { error, status } = await c.from("contacts").insert({
        id,
        user_id: uid,
        name: `联系人${i}`,
        company: "",
        role: "",
        phone: "",
        strength: 50,
        interaction_count: 0,
        is_demo: 0,
        created_at: t,
        updated_at: t,
      });
      expect(error).toBeNull();
      expect(status).toBe(201);
    }
    expect(
      (
        await c
          .from("contacts")
          .update({ name: "王五", strength: 90, updated_at: now() })
          .eq("id", ids[1])
          .eq("user_id", uid)
      ).status,
    ).toBe(204);
    await c.from("contacts").update({ deleted_at: now(), updated_at: now() }).eq("id", ids[2]).eq("user_id", uid);

    const { data, error } = await c
      .from("contacts")
      .select("*")
      .eq("user_id", uid)
      .is("deleted_at", null)
      .order("strength", { ascending: false });
    expect(error).toBeNull();
    expect(data!.map((r) => r.id)).toEqual([ids[1], ids[0]]);
    expect(Object.keys(data![0])).toEqual([...CONTACT_COLUMNS, "enc", "sync_seq"]);
    expect(data![0]).toMatchObject({
      name: "王五",
      strength: 90,
      interaction_count: 0,
      is_demo: 0,
      industry: null,
      company: "",
    });

    const tag = randomUUID();
    expect(
      (
        await c.from("rel_categories").insert({
          id: tag,
          user_id: uid,
          name: "同事",
          color: "#e0504f",
          sort: 1,
          preset_key: "",
          created_at: t,
          updated_at: t,
        })
      ).error,
    ).toBeNull();
    const bulk = await c
      .from("contacts")
      .update({ category_id: tag, updated_at: now() })
      .in("id", [ids[0], ids[1]])
      .eq("user_id", uid);
    expect(bulk.error).toBeNull();
    const tagged = await c.from("contacts").select("id,category_id").eq("user_id", uid).eq("category_id", tag);
    expect(tagged.data).toHaveLength(2);

    // Deleting a tag: soft-delete it, then clear it from its contacts.
    await c.from("rel_categories").update({ deleted_at: now(), updated_at: now() }).eq("id", tag).eq("user_id", uid);
    await c.from("contacts").update({ category_id: null, updated_at: now() }).eq("category_id", tag).eq("user_id", uid);
    const tags = await c
      .from("rel_categories")
      .select("*")
      .eq("user_id", uid)
      .is("deleted_at", null)
      .order("sort", { ascending: true });
    expect(tags.data).toEqual([]);
    const cleared = await c.from("contacts").select("category_id").eq("user_id", uid).is("deleted_at", null);
    expect(cleared.data!.every((r) => r.category_id === null)).toBe(true);
  });

  it("keeps one reminder per contact; an upsert without deleted_at leaves it as it was", async () => {
    const { client: c, id: uid } = await newUser();
    const set = (frequency_days: number, enabled: number) =>
      c
        .from("reminders")
        .upsert(
          { user_id: uid, contact_id: "c-1", frequency_days, enabled, updated_at: now() },
          { onConflict: "user_id,contact_id" },
        );
    expect((await set(30, 1)).status).toBe(201);
    expect((await set(14, 0)).error).toBeNull();
    const { data } = await c
      .from("reminders")
      .select("contact_id,frequency_days,enabled")
      .eq("user_id", uid)
      .is("deleted_at", null);
    expect(data).toEqual([{ contact_id: "c-1", frequency_days: 14, enabled: 0 }]);

    const gone = now();
    await c
      .from("reminders")
      .upsert(
        [{ user_id: uid, contact_id: "c-1", frequency_days: 14, enabled: 0, updated_at: gone, deleted_at: gone }],
        { onConflict: "user_id,contact_id" },
      );
    await set(60, 1);
    const after = await c.from("reminders").select("frequency_days,deleted_at").eq("user_id", uid);
    expect(after.data).toEqual([{ frequency_days: 60, deleted_at: gone }]);
  });

  it("answers insert with select() with the stored rows", async () => {
    const { client: c, id: uid } = await newUser();
    const row = tagRow(uid, { name: "家人", sort: 3 });
    const { data, error, status } = await c.from("rel_categories").insert(row).select();
    expect(error).toBeNull();
    expect(status).toBe(201);
    expect(data).toEqual([{ ...row, sync_seq: expect.any(Number) }]);
  });
});

describe("sync engine", () => {
  it("pushes arrays with on_conflict, and pulls rows changed after the cursor in updated_at order", async () => {
    const { client: c, id: uid } = await newUser();
    const base = Date.parse("2026-01-01T00:00:00.000Z");
    const at = (m: number) => new Date(base + m * 60_000).toISOString();
    const rows = [3, 1, 2].map((m) => contactRow(uid, { name: `p${m}`, updated_at: at(m) }));
    const push = await c.from("contacts").upsert(rows, { onConflict: "id" });
    expect(push.error).toBeNull();
    expect(push.status).toBe(201);

    const all = await c
      .from("contacts")
      .select(CONTACT_PULL)
      .eq("user_id", uid)
      .order("updated_at", { ascending: true });
    expect(all.data!.map((r) => (r as unknown as { name: string }).name)).toEqual(["p1", "p2", "p3"]);

    // A second device changes one row (last upsert wins) and deletes another.
    const changed = { ...rows[1], name: "p1 改", updated_at: at(5) };
    const deleted = { ...rows[2], deleted_at: at(6), updated_at: at(6) };
    expect((await c.from("contacts").upsert([changed, deleted], { onConflict: "id" })).error).toBeNull();

    const delta = await c
      .from("contacts")
      .select(CONTACT_PULL)
      .eq("user_id", uid)
      .gt("updated_at", at(3))
      .order("updated_at", { ascending: true });
    expect(delta.error).toBeNull();
    expect(delta.data).toEqual([changed, deleted]);
  });

  it("takes a large push handed over as an object whose toJSON() is the array (no columns= list)", async () => {
    const { client: c, id: uid } = await newUser();
    const rows = Array.from({ length: 2000 }, (_, i) => contactRow(uid, { name: `批量${i}`, strength: i % 100 }));
    const { error, status } = await c.from("contacts").upsert({ toJSON: () => rows } as never, { onConflict: "id" });
    expect(error).toBeNull();
    expect(status).toBe(201);
    // A read answers at most 1,000 rows, as a hosted project does: all 2,000 are there in two pages.
    const page = async (from: number) =>
      (
        await c
          .from("contacts")
          .select("id")
          .eq("user_id", uid)
          .order("id")
          .range(from, from + 1999)
      ).data;
    const pages = await Promise.all([0, 1000, 2000].map(page));
    expect(pages.map((p) => p?.length)).toEqual([1000, 1000, 0]);
    expect(new Set(pages.flat().map((r) => r!.id)).size).toBe(2000);
  });

  it("pushes and pulls tags and reminders, integers as numbers", async () => {
    const { client: c, id: uid } = await newUser();
    const tags = [tagRow(uid, { sort: 2 }), tagRow(uid, { name: null, preset_key: "core", sort: 1 })];
    expect((await c.from("rel_categories").upsert(tags, { onConflict: "id" })).error).toBeNull();
    const pulled = await c
      .from("rel_categories")
      .select(TAG_PULL)
      .eq("user_id", uid)
      .order("updated_at", { ascending: true });
    expect(new Set(pulled.data!.map((r) => (r as unknown as { id: string }).id))).toEqual(
      new Set(tags.map((r) => r.id)),
    );

    const t = now();
    const reminders = ["a", "b"].map((contact_id, i) => ({
      user_id: uid,
      contact_id,
      frequency_days: 7 * (i + 1),
      enabled: i,
      updated_at: t,
      deleted_at: null,
    }));
    expect((await c.from("reminders").upsert(reminders, { onConflict: "user_id,contact_id" })).error).toBeNull();
    const back = await c
      .from("reminders")
      .select("contact_id,frequency_days,enabled,updated_at,deleted_at")
      .eq("user_id", uid)
      .order("updated_at", { ascending: true });
    expect(back.data!.sort((x, y) => x.contact_id.localeCompare(y.contact_id))).toEqual(
      reminders.map(({ user_id: _, ...r }) => r),
    );
  });

  it("carries a sealed row: enc set, personal fields null", async () => {
    const { client: c, id: uid } = await newUser();
    const sealed = contactRow(uid, {
      name: null,
      role: null,
      company: null,
      phone: null,
      enc: "A".repeat(20_000),
      strength: 77,
    });
    expect((await c.from("contacts").upsert([sealed], { onConflict: "id" })).error).toBeNull();
    const { data } = await c.from("contacts").select(CONTACT_PULL).eq("user_id", uid);
    expect(data).toEqual([sealed]);
  });

  it("reports a bad push with a message", async () => {
    const { client: c, id: uid } = await newUser();
    const cases: [string, () => PromiseLike<{ error: { message: string } | null }>][] = [
      [
        "unknown column",
        () => c.from("contacts").upsert([{ ...contactRow(uid), nickname: "x" }], { onConflict: "id" }),
      ],
      [
        "text in an integer column",
        () => c.from("contacts").upsert([contactRow(uid, { strength: "strong" })], { onConflict: "id" }),
      ],
      ["unknown table", () => c.from("people").select("*")],
    ];
    for (const [what, call] of cases) {
      const { error } = await call();
      expect(error?.message, what).toBeTruthy();
    }
  });
});

describe("end-to-end encryption config", () => {
  it("reads zero or one row, upserts on user_id and deletes", async () => {
    const { client: c, id: uid } = await newUser();
    const read = () => c.from("e2ee_config").select("salt,verifier").eq("user_id", uid).maybeSingle();
    expect(await read()).toMatchObject({ data: null, error: null });

    const row = { user_id: uid, salt: "c2FsdHNhbHRzYWx0c2FsdA==", verifier: "dmVyaWZpZXI=", updated_at: now() };
    expect((await c.from("e2ee_config").upsert(row, { onConflict: "user_id" })).error).toBeNull();
    expect((await read()).data).toEqual({ salt: row.salt, verifier: row.verifier });
    expect(
      (await c.from("e2ee_config").upsert({ ...row, verifier: "bmV3", updated_at: now() }, { onConflict: "user_id" }))
        .error,
    ).toBeNull();
    expect((await read()).data?.verifier).toBe("bmV3");

    expect((await c.from("e2ee_config").delete().eq("user_id", uid)).status).toBe(204);
    expect((await read()).data).toBeNull();
  });
});
