// A user reaches only their own rows, in every table and on the realtime channel.
import { describe, expect, it } from "vitest";
import type { SupabaseClient } from "@supabase/supabase-js";
import { client, contactRow, newUser, now, tagRow, waitFor } from "./helpers.ts";

interface Case {
  table: string;
  /** The owner's row, and the filter that names it. */
  row: (owner: string) => Record<string, unknown>;
  key: (row: Record<string, unknown>) => Record<string, unknown>;
  change: Record<string, unknown>;
  conflict: string;
}

const CASES: Case[] = [
  {
    table: "contacts",
    row: (u) => contactRow(u, { name: "甲的联系人" }),
    key: (r) => ({ id: r.id }),
    change: { name: "改了" },
    conflict: "id",
  },
  {
    table: "rel_categories",
    row: (u) => tagRow(u, { name: "甲的分类" }),
    key: (r) => ({ id: r.id }),
    change: { name: "改了" },
    conflict: "id",
  },
  {
    table: "reminders",
    row: (u) => ({
      user_id: u,
      contact_id: "shared-contact",
      frequency_days: 30,
      enabled: 1,
      updated_at: now(),
      deleted_at: null,
    }),
    key: (r) => ({ user_id: r.user_id, contact_id: r.contact_id }),
    change: { frequency_days: 7 },
    conflict: "user_id,contact_id",
  },
  {
    table: "e2ee_config",
    row: (u) => ({ user_id: u, salt: "c2FsdA==", verifier: "dg==", updated_at: now() }),
    key: (r) => ({ user_id: r.user_id }),
    change: { verifier: "eA==" },
    conflict: "user_id",
  },
  {
    table: "e2ee_departure",
    row: (u) => ({ user_id: u, salt: "c2FsdA==", mark: "bQ==", updated_at: now() }),
    key: (r) => ({ user_id: r.user_id }),
    change: { mark: "eA==" },
    conflict: "user_id",
  },
];

interface Filterable {
  eq(column: string, value: unknown): Filterable;
}

/** The request narrowed to one row by its key columns. */
function filtered<Q>(q: Q, key: Record<string, unknown>): Q {
  let acc = q as unknown as Filterable;
  for (const [k, v] of Object.entries(key)) acc = acc.eq(k, v);
  return acc as unknown as Q;
}

async function ownerSees(owner: SupabaseClient, c: Case, row: Record<string, unknown>) {
  const { data } = await filtered(owner.from(c.table).select("*"), c.key(row));
  return data?.[0] as Record<string, unknown> | undefined;
}

describe.each(CASES)("$table", (c) => {
  it("cannot be read, changed, deleted or taken over by another user", async () => {
    const a = await newUser();
    const b = await newUser();
    const row = c.row(a.id);
    expect((await a.client.from(c.table).upsert([row], { onConflict: c.conflict })).error).toBeNull();
    const original = await ownerSees(a.client, c, row);
    expect(original).toBeTruthy();

    const read = await filtered(b.client.from(c.table).select("*"), c.key(row));
    expect(read.data).toEqual([]);
    const all = await b.client.from(c.table).select("*").eq("user_id", a.id);
    expect(all.data).toEqual([]);

    await filtered(b.client.from(c.table).update(c.change), c.key(row));
    await filtered(b.client.from(c.table).delete(), c.key(row));
    const takeover = await b.client.from(c.table).upsert(
      [
        {
          ...row,
          ...c.change,
          user_id: ["reminders", "e2ee_config", "e2ee_departure"].includes(c.table) ? a.id : b.id,
        },
      ],
      {
        onConflict: c.conflict,
      },
    );
    expect(takeover.error).not.toBeNull();
    const asA = await b.client
      .from(c.table)
      .insert({ ...c.row(a.id), ...(c.table === "reminders" ? { contact_id: "other" } : {}) });
    expect(asA.error).not.toBeNull();

    expect(await ownerSees(a.client, c, row)).toEqual(original);
  });

  it("is closed to callers without a session", async () => {
    const a = await newUser();
    const row = c.row(a.id);
    await a.client.from(c.table).upsert([row], { onConflict: c.conflict });
    const anon = client();
    const read = await anon.from(c.table).select("*").eq("user_id", a.id);
    expect(read.data ?? []).toEqual([]);
    expect((await anon.from(c.table).insert(c.row(a.id))).error).not.toBeNull();
    await filtered(anon.from(c.table).update(c.change), c.key(row));
    expect(await ownerSees(a.client, c, row)).toMatchObject(row);
  });
});

describe("realtime", () => {
  it("does not pass one user's changes to another user's subscription", async () => {
    const a = await newUser();
    const b = await newUser();
    const spied: unknown[] = [],
      own: { new: Record<string, unknown> }[] = [],
      ownerGot: { new: Record<string, unknown> }[] = [];
    const subscribed = (ch: ReturnType<SupabaseClient["channel"]>) =>
      new Promise<void>((resolve, reject) =>
        ch.subscribe((s, e) => (s === "SUBSCRIBED" ? resolve() : s === "CHANNEL_ERROR" ? reject(e) : undefined)),
      );
    const on = (cl: SupabaseClient, uid: string, name: string, sink: unknown[]) =>
      cl
        .channel(name)
        .on("postgres_changes", { event: "*", schema: "public", table: "contacts", filter: `user_id=eq.${uid}` }, (p) =>
          sink.push(p),
        )
        .on(
          "postgres_changes",
          { event: "*", schema: "public", table: "rel_categories", filter: `user_id=eq.${uid}` },
          (p) => sink.push(p),
        );
    // B listens on A's channel name and filter, and on its own.
    await subscribed(on(b.client, a.id, `rt-${a.id}`, spied));
    await subscribed(on(b.client, b.id, `rt-${b.id}`, own));
    await subscribed(on(a.client, a.id, `rt-${a.id}`, ownerGot));

    const secret = contactRow(a.id, { name: "甲的秘密" });
    await a.client.from("contacts").insert(secret);
    await waitFor(ownerGot, (p) => p.new.id === secret.id, "owner change");
    // B's own change arrives on the same socket after anything sent for A's change.
    const marker = contactRow(b.id, { name: "乙" });
    await b.client.from("contacts").insert(marker);
    await waitFor(own, (p) => p.new.id === marker.id, "own change");
    expect(spied).toEqual([]);
    await a.client.removeAllChannels();
    await b.client.removeAllChannels();
  });
});
