// The change feed as the cloud data source subscribes to it.
import { describe, expect, it } from "vitest";
import WebSocket from "ws";
import type { SupabaseClient } from "@supabase/supabase-js";
import { SignJWT } from "jose";
import { randomUUID } from "node:crypto";
import { cloud, contactRow, newUser, now, signedIn, tagRow, waitFor } from "./helpers.ts";

/** A well-signed access token that ran out a minute ago. */
function expiredToken(userId: string) {
  const t = Math.floor(Date.now() / 1000);
  return new SignJWT({ role: "authenticated", session_id: randomUUID() })
    .setProtectedHeader({ alg: "HS256", typ: "JWT" })
    .setSubject(userId)
    .setAudience("authenticated")
    .setIssuedAt(t - 3700)
    .setExpirationTime(t - 60)
    .sign(new TextEncoder().encode(cloud.jwtSecret));
}

interface Change {
  eventType: string;
  table: string;
  new: Record<string, unknown>;
  old: Record<string, unknown>;
}

function subscribe(c: SupabaseClient, uid: string, sink: Change[]) {
  const ch = c
    .channel(`rt-${uid}`)
    .on("postgres_changes", { event: "*", schema: "public", table: "contacts", filter: `user_id=eq.${uid}` }, (p) =>
      sink.push(p),
    )
    .on(
      "postgres_changes",
      { event: "*", schema: "public", table: "rel_categories", filter: `user_id=eq.${uid}` },
      (p) => sink.push(p),
    );
  return new Promise<void>((resolve, reject) =>
    ch.subscribe((s, e) =>
      s === "SUBSCRIBED"
        ? resolve()
        : s === "CHANNEL_ERROR" || s === "TIMED_OUT"
          ? reject(e ?? new Error(s))
          : undefined,
    ),
  );
}

describe("realtime channel rt-<user id>", () => {
  it("brings one device's inserts, updates and tag changes to another device of the same user", async () => {
    const a = await newUser();
    const other = await signedIn(a.email);
    const got: Change[] = [];
    await subscribe(other, a.id, got);

    const long = contactRow(a.id, { name: "韩梅梅", notes: "长".repeat(12_000) });
    await a.client.from("contacts").insert(long);
    const ins = await waitFor(got, (p) => p.eventType === "INSERT" && p.new.id === long.id, "insert");
    expect(ins.new).toMatchObject({ name: "韩梅梅", strength: 50, user_id: a.id });
    expect((ins.new.notes as string).length).toBe(12_000);

    await a.client.from("contacts").update({ strength: 80, updated_at: now() }).eq("id", long.id).eq("user_id", a.id);
    const upd = await waitFor(got, (p) => p.eventType === "UPDATE" && p.new.id === long.id, "update");
    expect(upd.new.strength).toBe(80);
    expect(upd.old).toEqual({ id: long.id });

    const tag = tagRow(a.id);
    await a.client.from("rel_categories").upsert([tag], { onConflict: "id" });
    await waitFor(got, (p) => p.table === "rel_categories" && p.new.id === tag.id, "tag insert");

    await a.client.from("contacts").delete().eq("id", long.id);
    const del = await waitFor(got, (p) => p.eventType === "DELETE", "delete");
    expect(del.old).toEqual({ id: long.id });
    await other.removeAllChannels();
  });

  it("keeps delivering after the session renews its token", async () => {
    const a = await newUser();
    const other = await signedIn(a.email);
    const got: Change[] = [];
    await subscribe(other, a.id, got);
    const { data } = await other.auth.refreshSession();
    await other.realtime.setAuth(data.session!.access_token);
    const row = contactRow(a.id);
    await a.client.from("contacts").insert(row);
    await waitFor(got, (p) => p.new.id === row.id, "insert after renewal");
    await other.removeAllChannels();
  });

  it("gives a join without a session no rows", async () => {
    const a = await newUser();
    const owner = await signedIn(a.email);
    const ownerGot: Change[] = [];
    await subscribe(owner, a.id, ownerGot);

    const ws = new WebSocket(
      `${cloud.url.replace("http", "ws")}/realtime/v1/websocket?apikey=${cloud.anonKey}&vsn=2.0.0`,
    );
    const frames: unknown[][] = [];
    ws.on("message", (d) => frames.push(JSON.parse((d as Buffer).toString())));
    await new Promise((r) => ws.once("open", r));
    const topic = `realtime:rt-${a.id}`;
    ws.send(
      JSON.stringify([
        "1",
        "1",
        topic,
        "phx_join",
        {
          config: {
            broadcast: { ack: false, self: false },
            presence: { key: "", enabled: false },
            postgres_changes: [{ event: "*", schema: "public", table: "contacts", filter: `user_id=eq.${a.id}` }],
            private: false,
          },
        },
      ]),
    );
    const reply = await waitFor(frames, (f) => f[3] === "phx_reply" && f[1] === "1", "join reply");
    expect(reply[4]).toMatchObject({
      status: "ok",
      response: {
        postgres_changes: [{ event: "*", schema: "public", table: "contacts", filter: `user_id=eq.${a.id}` }],
      },
    });

    const row = contactRow(a.id);
    await a.client.from("contacts").insert(row);
    await waitFor(ownerGot, (p) => p.new.id === row.id, "owner change");
    // Frames on one socket keep their order: after this reply nothing else can be in flight.
    ws.send(JSON.stringify([null, "2", "phoenix", "heartbeat", {}]));
    await waitFor(frames, (f) => f[1] === "2" && f[3] === "phx_reply", "heartbeat reply");
    expect(frames.filter((f) => f[3] === "postgres_changes")).toEqual([]);
    ws.close();
    await owner.removeAllChannels();
  });

  it.each([
    ["forged", async () => "eyJhbGciOiJIUzI1NiJ9.e30.forged"],
    ["expired", async () => expiredToken((await newUser()).id)],
  ])("refuses a join with a %s token", async (_what, token) => {
    const ws = new WebSocket(
      `${cloud.url.replace("http", "ws")}/realtime/v1/websocket?apikey=${cloud.anonKey}&vsn=2.0.0`,
    );
    const frames: unknown[][] = [];
    ws.on("message", (d) => frames.push(JSON.parse((d as Buffer).toString())));
    await new Promise((r) => ws.once("open", r));
    ws.send(
      JSON.stringify([
        "1",
        "1",
        "realtime:rt-x",
        "phx_join",
        { config: { postgres_changes: [] }, access_token: await token() },
      ]),
    );
    const reply = await waitFor(frames, (f) => f[3] === "phx_reply", "join reply");
    expect((reply[4] as { status: string }).status).toBe("error");
    ws.close();
  });

  it("answers a table request with an expired token with 401", async () => {
    const res = await fetch(`${cloud.url}/rest/v1/contacts?select=*`, {
      headers: { apikey: cloud.anonKey, authorization: `Bearer ${await expiredToken((await newUser()).id)}` },
    });
    expect(res.status).toBe(401);
    expect(await res.json()).toMatchObject({ code: "PGRST303", message: "JWT expired" });
  });
});
