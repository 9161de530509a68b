// Authentication through the official client: the answers and error codes the sign-in screen
// and the session root rely on.
import { describe, expect, it } from "vitest";
import { AuthApiError, type SupabaseClient } from "@supabase/supabase-js";
import { readFileSync } from "node:fs";
import type { AddressInfo } from "node:net";
import { createApp } from "../server/app.ts";
import { openDatabase } from "../server/db.ts";
import { RateLimiter } from "../server/limits.ts";
import { Mailbox } from "../server/mailbox.ts";
import { PASSWORDS } from "../server/passwords.ts";
import { settingsFromEnv } from "../server/settings.ts";
import { DEV_ANON_KEY, TokenVerifier } from "../server/tokens.ts";
import { PASSWORD, client, cloud, contactRow, mailTo, newEmail, newUser, signedIn } from "./helpers.ts";

/** The six-digit code of the last reset mail to `email`. */
async function lastCode(email: string): Promise<string> {
  const code = /\b(\d{6})\b/.exec((await mailTo(email)).at(-1)?.text ?? "")?.[1];
  if (!code) throw new Error(`no reset code was mailed to ${email}`);
  return code;
}

/** Whether a device's session still renews and reaches its user. */
async function sessionLives(c: SupabaseClient): Promise<boolean> {
  const renewed = await c.auth.refreshSession();
  return renewed.error === null && (await c.auth.getUser()).error === null;
}

describe("sign-up", () => {
  it("opens a session at once, for a user with one e-mail identity", async () => {
    const c = client();
    const email = newEmail();
    const { data, error } = await c.auth.signUp({ email, password: PASSWORD });
    expect(error).toBeNull();
    expect(data.session?.access_token).toBeTruthy();
    expect(data.session?.user.email).toBe(email);
    expect(data.user?.identities).toHaveLength(1);
    const { data: s } = await c.auth.getSession();
    expect(s.session?.user.id).toBe(data.user?.id);
  });

  it("answers an address that is already registered with a user without identities and no session", async () => {
    const { email } = await newUser();
    const { data, error } = await client().auth.signUp({ email, password: PASSWORD });
    expect(error).toBeNull();
    expect(data.session).toBeNull();
    expect(data.user?.identities).toEqual([]);
  });

  it.each([
    ["Ab1!xyz", "seven characters"],
    ["abcdefg!", "no capital"],
    ["ABCDEFG!", "no small letter"],
    ["Abcdefgh1", "no symbol"],
  ])("refuses the weak password %s (%s)", async (password) => {
    const { data, error } = await client().auth.signUp({ email: newEmail(), password });
    expect(data.session).toBeNull();
    expect(error?.status).toBe(422);
    expect(error?.code).toBe("weak_password");
  });

  it.each(["Abcdefg!", "Abcdefgh中"])("accepts the password %s", async (password) => {
    const { data, error } = await client().auth.signUp({ email: newEmail(), password });
    expect(error).toBeNull();
    expect(data.session).not.toBeNull();
  });

  it("with confirmation on, mails a link and refuses sign-in until it is opened", async () => {
    const c = client(cloud.strictUrl);
    const email = newEmail();
    const { data, error } = await c.auth.signUp({ email, password: PASSWORD });
    expect(error).toBeNull();
    expect(data.session).toBeNull();
    expect(data.user?.identities).toHaveLength(1);

    const early = await c.auth.signInWithPassword({ email, password: PASSWORD });
    expect(early.error?.code).toBe("email_not_confirmed");
    expect(early.error?.status).toBe(400);

    const [mail] = await mailTo(email, cloud.strictUrl);
    const link = /https?:\/\/\S+/.exec(mail.text)?.[0];
    expect(link).toContain("/auth/v1/verify?token=");
    expect((await fetch(link!)).status).toBe(200);
    expect((await fetch(link!)).status).toBe(403);

    const later = await c.auth.signInWithPassword({ email, password: PASSWORD });
    expect(later.error).toBeNull();
    expect(later.data.session?.user.email).toBe(email);
  });
});

describe("sign-in and sessions", () => {
  it.each([
    ["a wrong password", true],
    ["an unknown address", false],
  ])("answers invalid_credentials for %s", async (_case, known) => {
    const email = known ? (await newUser()).email : newEmail();
    const { data, error } = await client().auth.signInWithPassword({ email, password: "Wrong-pass1" });
    expect(data.session).toBeNull();
    expect(error).toBeInstanceOf(AuthApiError);
    expect(error?.status).toBe(400);
    expect(error?.code).toBe("invalid_credentials");
  });

  it("rotates refresh tokens: a used one is refused and ends its session", async () => {
    const { client: c, session } = await newUser();
    const { data, error } = await c.auth.refreshSession();
    expect(error).toBeNull();
    expect(data.session?.refresh_token).not.toBe(session.refresh_token);
    expect(data.session?.access_token).not.toBe(session.access_token);
    expect(data.session?.expires_in).toBe(3600);

    const reuse = await client().auth.refreshSession({ refresh_token: session.refresh_token });
    expect(reuse.error?.code).toBe("refresh_token_already_used");
    const next = await client().auth.refreshSession({ refresh_token: data.session!.refresh_token });
    expect(next.error?.code).toBe("refresh_token_not_found");
  });

  it("reads the current user, and after sign-out the old token no longer does", async () => {
    const { client: c, session, email } = await newUser();
    const { data } = await c.auth.getUser();
    expect(data.user?.email).toBe(email);
    expect((await c.auth.signOut()).error).toBeNull();
    const after = await client().auth.getUser(session.access_token);
    expect(after.data.user).toBeNull();
    expect(after.error).not.toBeNull();
  });

  it("limits sign-in attempts per address with a rate-limit error", async () => {
    const { email } = await newUser();
    const c = client();
    const codes: (string | undefined)[] = [];
    for (let i = 0; i < 9; i++)
      codes.push((await c.auth.signInWithPassword({ email, password: "Wrong-pass1" })).error?.code);
    expect(codes.slice(0, 8).every((code) => code === "invalid_credentials")).toBe(true);
    const last = await c.auth.signInWithPassword({ email, password: PASSWORD });
    expect(last.error?.status).toBe(429);
    expect(last.error?.code).toBe("over_request_rate_limit");
    expect(last.error?.message.toLowerCase()).toContain("rate limit");
  });
});

describe("password recovery by e-mailed code", () => {
  it("verifies the code, opens a recovery session, sets the new password", async () => {
    const { email } = await newUser();
    const c = client();
    const events: string[] = [];
    c.auth.onAuthStateChange((event) => {
      events.push(event);
    });

    expect((await c.auth.resetPasswordForEmail(email)).error).toBeNull();
    const [mail] = await mailTo(email);
    expect(mail.subject).toContain("验证码");
    const code = /\b(\d{6})\b/.exec(mail.text)?.[1];
    expect(code).toMatch(/^\d{6}$/);

    const wrong = await c.auth.verifyOtp({ email, token: code === "000000" ? "111111" : "000000", type: "recovery" });
    expect(wrong.error?.code).toBe("otp_expired");
    expect(wrong.error?.status).toBe(403);

    const ok = await c.auth.verifyOtp({ email, token: code!, type: "recovery" });
    expect(ok.error).toBeNull();
    expect(ok.data.session?.user.email).toBe(email);
    expect(events).toContain("PASSWORD_RECOVERY");

    const weak = await c.auth.updateUser({ password: "weakpass" });
    expect(weak.error?.code).toBe("weak_password");
    expect((await c.auth.updateUser({ password: "New-pass-2" })).error).toBeNull();
    expect((await c.auth.signOut()).error).toBeNull();

    expect((await client().auth.signInWithPassword({ email, password: PASSWORD })).error?.code).toBe(
      "invalid_credentials",
    );
    expect((await client().auth.signInWithPassword({ email, password: "New-pass-2" })).error).toBeNull();
    expect((await client().auth.verifyOtp({ email, token: code!, type: "recovery" })).error?.code).toBe("otp_expired");
  });

  it("sends at most one e-mail a minute to an address", async () => {
    const email = newEmail();
    expect((await client().auth.resetPasswordForEmail(email)).error).toBeNull();
    const { error } = await client().auth.resetPasswordForEmail(email);
    expect(error?.status).toBe(429);
    expect(error?.code).toBe("over_email_send_rate_limit");
    expect(error?.message.toLowerCase()).toContain("rate limit");
  });
});

describe("changing the password", () => {
  it.each([
    ["without the current password", {}, "current_password_required"],
    ["with a wrong current password", { current_password: "Wrong-pass1" }, "current_password_mismatch"],
    ["with the new password as the current one", { current_password: "New-pass-2" }, "current_password_mismatch"],
  ])("is refused %s, and the old password stays", async (_case, extra, code) => {
    const { client: c, email } = await newUser();
    const { data, error } = await c.auth.updateUser({ password: "New-pass-2", ...extra });
    expect(data.user).toBeNull();
    expect(error?.status).toBe(400);
    expect(error?.code).toBe(code);
    expect((await client().auth.signInWithPassword({ email, password: PASSWORD })).error).toBeNull();
    expect((await client().auth.signInWithPassword({ email, password: "New-pass-2" })).error?.code).toBe(
      "invalid_credentials",
    );
  });

  it("with the current password sets the new one and ends every other session, keeping this one", async () => {
    const { client: c, email } = await newUser();
    const other = await signedIn(email);
    const { error } = await c.auth.updateUser({ password: "New-pass-2", current_password: PASSWORD });
    expect(error).toBeNull();
    expect(await sessionLives(other)).toBe(false);
    expect(await sessionLives(c)).toBe(true);
    expect((await client().auth.signInWithPassword({ email, password: PASSWORD })).error?.code).toBe(
      "invalid_credentials",
    );
    expect((await client().auth.signInWithPassword({ email, password: "New-pass-2" })).error).toBeNull();
  });

  it("by reset code needs no current password, once, and ends every other session", async () => {
    const { email } = await newUser();
    // Someone else holds a session of the account; the owner resets the password.
    const stolen = await signedIn(email);
    const c = client();
    expect((await c.auth.resetPasswordForEmail(email)).error).toBeNull();
    expect((await c.auth.verifyOtp({ email, token: await lastCode(email), type: "recovery" })).error).toBeNull();
    expect((await c.auth.updateUser({ password: "New-pass-2" })).error).toBeNull();
    expect(await sessionLives(stolen)).toBe(false);
    // The code's right is spent: a second change in that session is an ordinary one.
    const again = await c.auth.updateUser({ password: "New-pass-3" });
    expect(again.error?.code).toBe("current_password_required");
    expect((await c.auth.signOut({ scope: "local" })).error).toBeNull();
    expect((await client().auth.signInWithPassword({ email, password: "New-pass-2" })).error).toBeNull();
  });
});

describe("limits on tries at passwords and codes", () => {
  // Each test calls from loopback addresses of its own, as callers on other machines would.
  it.each([
    [
      "sign-in",
      "127.0.0.11",
      (c: SupabaseClient, email: string) => c.auth.signInWithPassword({ email, password: "Wrong-pass1" }),
      "invalid_credentials",
    ],
    [
      "reset-code check",
      "127.0.0.12",
      (c: SupabaseClient, email: string) => c.auth.verifyOtp({ email, token: "000000", type: "recovery" }),
      "otp_expired",
    ],
  ])("slow wrong %s tries from one address without locking the owner out", async (_what, from, wrong, code) => {
    const { email } = await newUser();
    const attacker = client(cloud.url, cloud.anonKey, from);
    const codes: (string | undefined)[] = [];
    for (let i = 0; i < 9; i++) codes.push((await wrong(attacker, email)).error?.code);
    expect(codes).toEqual([...Array<string>(8).fill(code), "over_request_rate_limit"]);
    // The owner, elsewhere, signs in and checks a fresh reset code as usual.
    const owner = client(cloud.url, cloud.anonKey, "127.0.0.13");
    expect((await owner.auth.signInWithPassword({ email, password: PASSWORD })).error).toBeNull();
    expect((await owner.auth.resetPasswordForEmail(email)).error).toBeNull();
    const verified = await owner.auth.verifyOtp({ email, token: await lastCode(email), type: "recovery" });
    expect(verified.error).toBeNull();
  });

  it("caps the tries of one address across accounts", async () => {
    const { email } = await newUser();
    const from = client(cloud.url, cloud.anonKey, "127.0.0.14");
    for (let i = 0; i < 30; i++) {
      const { error } = await from.auth.verifyOtp({ email: newEmail(), token: "000000", type: "recovery" });
      expect(error?.code).toBe("otp_expired");
    }
    const capped = await from.auth.signInWithPassword({ email, password: PASSWORD });
    expect(capped.error?.status).toBe(429);
    expect(capped.error?.code).toBe("over_request_rate_limit");
    expect(capped.error?.message).toMatch(/^Request rate limit reached; try again in \d+ seconds$/);
    expect(
      (await client(cloud.url, cloud.anonKey, "127.0.0.15").auth.signInWithPassword({ email, password: PASSWORD }))
        .error,
    ).toBeNull();
  });

  it("counts only failed tries: the owner signs in as often as needed", async () => {
    const { email } = await newUser(cloud.url, "127.0.0.16");
    for (let i = 0; i < 12; i++) {
      const { error } = await signedIn(email, cloud.url, PASSWORD, "127.0.0.16").then(
        () => ({ error: null }),
        (e: Error) => ({ error: e.message }),
      );
      expect(error, `sign-in ${i + 1}`).toBeNull();
    }
  });

  it("gives one reset code five tries, wherever they come from", async () => {
    const { email } = await newUser();
    expect((await client().auth.resetPasswordForEmail(email)).error).toBeNull();
    const code = await lastCode(email);
    const wrong = code === "000000" ? "111111" : "000000";
    for (let i = 0; i < 5; i++) {
      const c = client(cloud.url, cloud.anonKey, `127.0.0.${20 + i}`);
      expect((await c.auth.verifyOtp({ email, token: wrong, type: "recovery" })).error?.code).toBe("otp_expired");
    }
    const late = await client(cloud.url, cloud.anonKey, "127.0.0.25").auth.verifyOtp({
      email,
      token: code,
      type: "recovery",
    });
    expect(late.error?.code).toBe("otp_expired");
  });
});

describe("sign-up of a taken address", () => {
  /** A server on the test cluster whose password hashing is counted. */
  async function countingServer(confirmSignup: boolean) {
    const db = openDatabase(cloud.pgPort, cloud.pgPassword, "unused: sign-up needs only the admin pool");
    const counts = { hash: 0, verify: 0 };
    const app = await createApp({
      settings: { ...settingsFromEnv({}), port: 0, publicUrl: "", confirmSignup },
      db,
      jwtSecret: cloud.jwtSecret,
      tokens: new TokenVerifier(cloud.jwtSecret, cloud.anonKey, false),
      limiter: new RateLimiter(),
      mailer: new Mailbox(db.admin, () => {}),
      mailbox: null,
      passwords: {
        hash: (p) => (counts.hash++, PASSWORDS.hash(p)),
        verify: (p, stored) => (counts.verify++, PASSWORDS.verify(p, stored)),
      },
      log: () => {},
    });
    await new Promise<void>((resolve) => app.server.listen(0, "127.0.0.1", resolve));
    const url = `http://127.0.0.1:${(app.server.address() as AddressInfo).port}`;
    return {
      /** Signs `email` up and tells what the server did and answered. */
      async signUp(email: string) {
        const before = { ...counts };
        const { data, error } = await client(url).auth.signUp({ email, password: PASSWORD });
        expect(error).toBeNull();
        return {
          hashed: counts.hash - before.hash,
          verified: counts.verify - before.verify,
          fields: Object.keys(data.user ?? {}).sort(),
          identities: data.user?.identities?.length,
          session: data.session !== null,
        };
      },
      async stop() {
        await app.close();
        await db.close();
      },
    };
  }

  it.each([
    [false, true],
    [true, false],
  ])("takes the same work as a new one (confirmation %s)", async (confirm, newSession) => {
    const server = await countingServer(confirm);
    try {
      const fresh = await server.signUp(newEmail());
      const taken = await server.signUp((await newUser()).email);
      expect(fresh).toMatchObject({ hashed: 1, verified: 0, identities: 1, session: newSession });
      expect(taken).toMatchObject({ hashed: 1, verified: 0, identities: 0, session: false });
      // Without a session both answers are a user with the same fields.
      if (!newSession) expect(taken.fields).toEqual(fresh.fields);
    } finally {
      await server.stop();
    }
  });
});

describe("the origin", () => {
  it("lists mail as {to, subject, text, sent_at}, oldest first", async () => {
    const { email } = await newUser();
    await client().auth.resetPasswordForEmail(email);
    const all = (await (await fetch(`${cloud.url}/dev/mailbox`)).json()) as Record<string, string>[];
    const mine = all.filter((m) => m.to === email);
    expect(mine).toHaveLength(1);
    expect(Object.keys(mine[0]).sort()).toEqual(["sent_at", "subject", "text", "to"]);
    const times = all.map((m) => m.sent_at);
    expect([...times].sort()).toEqual(times);
  });

  it("takes the public development key of local-defaults.json as a public key, for the anon role only", async () => {
    const defaults = JSON.parse(readFileSync(new URL("../local-defaults.json", import.meta.url), "utf8")) as Record<
      string,
      string
    >;
    const key = defaults.KITHRA_SUPABASE_ANON_KEY;
    expect(key).toBe(DEV_ANON_KEY);
    expect(defaults.KITHRA_SUPABASE_URL).toBe("http://127.0.0.1:54321");
    for (const k of [key, cloud.anonKey]) {
      expect(k).toHaveLength(208);
      expect(JSON.parse(Buffer.from(k.split(".")[1], "base64url").toString())).toMatchObject({ role: "anon" });
    }
    const dev = client(cloud.url, key);
    const a = await newUser();
    const read = await dev.from("contacts").select("*").eq("user_id", a.id);
    expect(read.data ?? []).toEqual([]);
    expect(read.status).toBe(401);
    const { data, error } = await dev.auth.signUp({ email: newEmail(), password: PASSWORD });
    expect(error).toBeNull();
    // Signed in through the development key, the user reaches their own rows as usual.
    expect((await dev.from("contacts").insert(contactRow(data.user!.id))).error).toBeNull();
  });

  it("refuses requests without a valid public key", async () => {
    for (const headers of [{}, { apikey: "not-a-key" }] as Record<string, string>[]) {
      const res = await fetch(`${cloud.url}/rest/v1/contacts?select=*`, { headers });
      expect(res.status).toBe(401);
    }
  });

  it.each([
    ["kithra://localhost", true],
    ["http://127.0.0.1:5173", true],
    ["https://evil.example", false],
  ])("answers the preflight from %s (allowed: %s)", async (origin, allowed) => {
    const res = await fetch(`${cloud.url}/rest/v1/contacts`, {
      method: "OPTIONS",
      headers: {
        origin,
        "access-control-request-method": "POST",
        "access-control-request-headers": "apikey, content-type, prefer",
      },
    });
    expect(res.status).toBe(204);
    expect(res.headers.get("access-control-allow-origin")).toBe(allowed ? origin : null);
    if (allowed) {
      const h = res.headers.get("access-control-allow-headers")!;
      for (const name of [
        "apikey",
        "authorization",
        "x-client-info",
        "x-supabase-api-version",
        "content-type",
        "accept-profile",
        "content-profile",
        "prefer",
      ]) {
        expect(h).toContain(name);
      }
      expect(res.headers.get("access-control-expose-headers")).toContain("x-relay-error");
    }
  });
});
