// /auth/v1: e-mail and password accounts, sessions with rotating refresh tokens, password
// recovery by e-mailed code. Answers and error codes are those the official client maps.
import type { IncomingMessage, ServerResponse } from "node:http";
import { createHash, randomBytes, randomInt, randomUUID } from "node:crypto";
import type pg from "pg";
import type { Context } from "./context.ts";
import { HttpError, bearer, parseJsonBody, readBody, send, sendJson } from "./http.ts";
import { addressKey, takeAttempt } from "./limits.ts";
import { weakPasswordReasons } from "./passwords.ts";
import { confirmationMail, mailLang, resetCodeMail, type MailContent } from "./mail-texts.ts";
import { MailError } from "./smtp.ts";
import { ACCESS_TOKEN_SECONDS, TokenError, signAccessToken, type AccessClaims } from "./tokens.ts";

const RECOVERY_CODE_SECONDS = 3600;
const CONFIRMATION_LINK_SECONDS = 24 * 3600;
const MAX_CODE_ATTEMPTS = 5;
/** How long a session opened by a reset code may set the new password without the old one. */
const RECOVERY_SESSION_SECONDS = 15 * 60;

interface UserRow {
  id: string;
  email: string;
  password_hash: string;
  email_confirmed_at: Date | null;
  last_sign_in_at: Date | null;
  created_at: Date;
  updated_at: Date;
}

const authError = (status: number, code: string, msg: string, extra: Record<string, unknown> = {}) =>
  new HttpError(status, { code: status, error_code: code, msg, ...extra });

const sha256 = (s: string) => createHash("sha256").update(s).digest("hex");
const iso = (d: Date | null) => (d ? d.toISOString() : null);
const normEmail = (e: unknown) => (typeof e === "string" ? e.trim().toLowerCase() : "");
const EMAIL_RE = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;
/** The longest address mail can carry (RFC 5321). It also rides in every access token. */
const MAX_EMAIL_BYTES = 254;
/** Long enough for any passphrase; a bound on what each sign-up makes us hash and keep. */
const MAX_PASSWORD_LENGTH = 256;

/** The body's address, refused when too long to be real (it would outgrow request headers). */
function emailOf(b: Record<string, unknown>): string {
  const email = normEmail(b.email);
  if (Buffer.byteLength(email, "utf8") > MAX_EMAIL_BYTES) {
    throw authError(
      400,
      "validation_failed",
      `Unable to validate email address: longer than ${MAX_EMAIL_BYTES} characters`,
    );
  }
  return email;
}

function identityId(userId: string): string {
  const h = sha256(`email-identity:${userId}`);
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-4${h.slice(13, 16)}-8${h.slice(17, 20)}-${h.slice(20, 32)}`;
}

function userJson(u: UserRow) {
  const confirmed = iso(u.email_confirmed_at);
  return {
    id: u.id,
    aud: "authenticated",
    role: "authenticated",
    email: u.email,
    email_confirmed_at: confirmed,
    phone: "",
    confirmed_at: confirmed,
    last_sign_in_at: iso(u.last_sign_in_at),
    app_metadata: { provider: "email", providers: ["email"] },
    user_metadata: {},
    identities: [
      {
        identity_id: identityId(u.id),
        id: u.id,
        user_id: u.id,
        identity_data: { email: u.email, email_verified: !!confirmed, phone_verified: false, sub: u.id },
        provider: "email",
        last_sign_in_at: iso(u.last_sign_in_at ?? u.created_at),
        created_at: iso(u.created_at),
        updated_at: iso(u.updated_at),
        email: u.email,
      },
    ],
    created_at: iso(u.created_at),
    updated_at: iso(u.updated_at),
    is_anonymous: false,
  };
}

/**
 * What sign-up answers for an address that is already registered: no identities, no session,
 * otherwise the fields of a new unconfirmed user's answer.
 */
function existingUserJson(email: string) {
  const now = new Date();
  const made: UserRow = {
    id: randomUUID(),
    email,
    password_hash: "",
    email_confirmed_at: null,
    last_sign_in_at: null,
    created_at: now,
    updated_at: now,
  };
  return { ...userJson(made), identities: [], confirmation_sent_at: now.toISOString() };
}

export class Auth {
  constructor(private ctx: Context) {}

  private get issuer() {
    return `${this.ctx.settings.publicUrl}/auth/v1`;
  }

  async handle(req: IncomingMessage, res: ServerResponse, path: string, query: URLSearchParams): Promise<void> {
    const method = req.method ?? "GET";
    if (method !== "GET") this.limitAddress(req);
    let body: unknown = {};
    if (method !== "GET") {
      const text = await readBody(req, 1024 * 1024);
      try {
        body = parseJsonBody(text);
      } catch {
        body = null;
      }
    }
    if (typeof body !== "object" || body === null || Array.isArray(body))
      throw authError(400, "bad_json", "Could not parse request body as JSON");
    const b = body as Record<string, unknown>;
    const route = `${method} ${path}`;
    switch (route) {
      case "POST /signup":
        return sendJson(res, 200, await this.signUp(req, b));
      case "POST /token": {
        const grant = query.get("grant_type");
        if (grant === "password") return sendJson(res, 200, await this.signIn(req, b));
        if (grant === "refresh_token") return sendJson(res, 200, await this.refresh(b));
        throw authError(400, "unsupported_grant_type", "unsupported_grant_type");
      }
      case "POST /recover":
        await this.recover(req, b);
        return sendJson(res, 200, {});
      case "POST /verify":
        return sendJson(res, 200, await this.verifyCode(req, b));
      case "GET /verify":
        return this.confirmLink(res, query);
      case "GET /user":
        return sendJson(res, 200, userJson((await this.currentUser(req)).user));
      case "PUT /user":
        return sendJson(res, 200, await this.updateUser(req, b));
      case "POST /logout":
        await this.logout(req, query.get("scope") ?? "global");
        return send(res, 204, null);
      case "GET /settings":
        return sendJson(res, 200, {
          external: { email: true },
          disable_signup: !this.ctx.settings.signupOpen,
          mailer_autoconfirm: !this.ctx.settings.confirmSignup,
        });
      case "GET /health":
        return sendJson(res, 200, { name: "kithra-auth", description: "Kithra local auth" });
      default:
        throw authError(404, "not_found", "Not found");
    }
  }

  // ---- rate limits -------------------------------------------------------------------------

  private limitAddress(req: IncomingMessage) {
    const r = this.ctx.limiter.take(
      `auth-ip:${addressKey(req.socket.remoteAddress)}`,
      this.ctx.settings.rate.authPerAddress,
      60_000,
    );
    if (!r.ok) throw authError(429, "over_request_rate_limit", "Request rate limit reached", {});
  }

  /** Counts one try at `email`'s password or reset code; call the answer once the secret was right. */
  private limitAttempts(req: IncomingMessage, email: string): () => void {
    const { attemptsPerEmail, attemptsPerAddress } = this.ctx.settings.rate;
    const r = takeAttempt(this.ctx.limiter, req.socket.remoteAddress, email, {
      perAccount: attemptsPerEmail,
      perAddress: attemptsPerAddress,
    });
    if (!r.ok)
      throw authError(
        429,
        "over_request_rate_limit",
        `Request rate limit reached; try again in ${r.retryAfter} seconds`,
      );
    return r.succeeded;
  }

  private limitEmailSend(email: string) {
    const r = this.ctx.limiter.take(`mail:${email}`, 1, this.ctx.settings.rate.emailIntervalSec * 1000);
    if (!r.ok)
      throw authError(
        429,
        "over_email_send_rate_limit",
        `Email rate limit exceeded: for security purposes, you can only request this after ${r.retryAfter} seconds.`,
      );
  }

  // ---- sessions ----------------------------------------------------------------------------

  private async newRefreshToken(db: pg.Pool | pg.PoolClient, sessionId: string): Promise<string> {
    const token = randomBytes(24).toString("base64url");
    await db.query("insert into auth.refresh_tokens (token_hash, session_id) values ($1, $2)", [
      sha256(token),
      sessionId,
    ]);
    return token;
  }

  /** A session's next tokens; a new session when no id is given (`recovery`: opened by a reset code). */
  private async sessionFor(u: UserRow, db: pg.Pool | pg.PoolClient, sessionId?: string, recovery = false) {
    const now = Math.floor(Date.now() / 1000);
    const sid = sessionId ?? randomUUID();
    if (!sessionId) {
      await db.query(
        `insert into auth.sessions (id, user_id, recovery_until)
         values ($1, $2, case when $3 then now() + make_interval(secs => $4) end)`,
        [sid, u.id, recovery, RECOVERY_SESSION_SECONDS],
      );
    }
    const refresh_token = await this.newRefreshToken(db, sid);
    const { token, exp } = await signAccessToken(this.ctx.jwtSecret, this.issuer, u, sid, now);
    return {
      access_token: token,
      token_type: "bearer",
      expires_in: ACCESS_TOKEN_SECONDS,
      expires_at: exp,
      refresh_token,
      user: userJson(u),
    };
  }

  private async userByEmail(email: string): Promise<UserRow | null> {
    const { rows } = await this.ctx.db.admin.query<UserRow>("select * from auth.users where email = $1", [email]);
    return rows[0] ?? null;
  }

  private checkPassword(password: unknown): string {
    if (typeof password !== "string" || password === "")
      throw authError(422, "validation_failed", "Signup requires a valid password");
    if (password.length > MAX_PASSWORD_LENGTH) {
      throw authError(422, "validation_failed", `Password cannot be longer than ${MAX_PASSWORD_LENGTH} characters`);
    }
    const reasons = weakPasswordReasons(password);
    if (reasons.length) {
      throw authError(
        422,
        "weak_password",
        "Password should be at least 8 characters and contain upper-case letters, lower-case letters and a symbol.",
        { weak_password: { reasons } },
      );
    }
    return password;
  }

  // ---- endpoints ---------------------------------------------------------------------------

  /** Sends a mail or fails the request with the reason (a mail server that refused, for example). */
  private async mail(kind: string, to: string, content: MailContent) {
    try {
      await this.ctx.mailer.send(to, content);
    } catch (e) {
      const reason = e instanceof MailError ? e.message : "the mail could not be stored";
      throw authError(500, "email_send_failed", `The ${kind} e-mail could not be sent: ${reason}.`);
    }
  }

  private async signUp(req: IncomingMessage, b: Record<string, unknown>) {
    if (!this.ctx.settings.signupOpen) throw authError(422, "signup_disabled", "Signups not allowed for this instance");
    const email = emailOf(b);
    if (!EMAIL_RE.test(email))
      throw authError(400, "validation_failed", "Unable to validate email address: invalid format");
    const password = this.checkPassword(b.password);
    const confirm = this.ctx.settings.confirmSignup;
    // An address that is taken goes through the same steps as a new one (the e-mail limit, the
    // hash, the insert) so that neither a refusal nor the answer's time tells it apart.
    if (confirm) this.limitEmailSend(email);
    const hash = await this.ctx.passwords.hash(password);
    const { rows } = await this.ctx.db.admin.query<UserRow>(
      `insert into auth.users (id, email, password_hash, email_confirmed_at, last_sign_in_at)
       values ($1, $2, $3, case when $4 then null else now() end, case when $4 then null else now() end)
       on conflict (email) do nothing returning *`,
      [randomUUID(), email, hash, confirm],
    );
    const u = rows[0];
    if (!u) return existingUserJson(email);
    if (!confirm) return this.sessionFor(u, this.ctx.db.admin);
    const token = randomBytes(24).toString("base64url");
    await this.saveOneTimeToken(u.id, "confirmation", sha256(token), CONFIRMATION_LINK_SECONDS);
    const link = `${this.ctx.settings.publicUrl}/auth/v1/verify?token=${token}&type=signup`;
    try {
      await this.mail("confirmation", email, confirmationMail(mailLang(req.headers["accept-language"]), link));
    } catch (e) {
      // Nobody could confirm this account: the address stays free for the next try.
      await this.ctx.db.admin.query("delete from auth.users where id = $1", [u.id]);
      throw e;
    }
    return { ...userJson(u), confirmation_sent_at: new Date().toISOString() };
  }

  private async signIn(req: IncomingMessage, b: Record<string, unknown>) {
    const email = emailOf(b);
    const password = typeof b.password === "string" ? b.password : "";
    if (!email || !password) throw authError(400, "validation_failed", "missing email or phone");
    const passed = this.limitAttempts(req, email);
    const u = await this.userByEmail(email);
    // Hash even for unknown addresses so the answer time does not tell which ones exist.
    const ok = u
      ? await this.ctx.passwords.verify(password, u.password_hash)
      : (await this.ctx.passwords.hash(password), false);
    if (!u || !ok) throw authError(400, "invalid_credentials", "Invalid login credentials");
    passed();
    if (!u.email_confirmed_at) throw authError(400, "email_not_confirmed", "Email not confirmed");
    const { rows } = await this.ctx.db.admin.query<UserRow>(
      "update auth.users set last_sign_in_at = now() where id = $1 returning *",
      [u.id],
    );
    return this.sessionFor(rows[0], this.ctx.db.admin);
  }

  private async refresh(b: Record<string, unknown>) {
    const token = typeof b.refresh_token === "string" ? b.refresh_token : "";
    if (!token) throw authError(400, "validation_failed", "refresh_token required");
    const c = await this.ctx.db.admin.connect();
    try {
      await c.query("begin");
      const { rows } = await c.query<{
        session_id: string;
        used_at: Date | null;
        revoked_at: Date | null;
        user_id: string;
      }>(
        `select t.session_id, t.used_at, s.revoked_at, s.user_id
           from auth.refresh_tokens t join auth.sessions s on s.id = t.session_id
          where t.token_hash = $1 for update of t`,
        [sha256(token)],
      );
      const row = rows[0];
      if (!row || row.revoked_at) {
        await c.query("rollback");
        throw authError(400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found");
      }
      if (row.used_at) {
        // A rotated token came back: someone else may hold it, so the whole session ends.
        await c.query("update auth.sessions set revoked_at = now() where id = $1", [row.session_id]);
        await c.query("commit");
        throw authError(400, "refresh_token_already_used", "Invalid Refresh Token: Already Used");
      }
      await c.query("update auth.refresh_tokens set used_at = now() where token_hash = $1", [sha256(token)]);
      const { rows: users } = await c.query<UserRow>("select * from auth.users where id = $1", [row.user_id]);
      if (!users[0]) {
        await c.query("rollback");
        throw authError(400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found");
      }
      const session = await this.sessionFor(users[0], c, row.session_id);
      await c.query("commit");
      return session;
    } catch (e) {
      await c.query("rollback").catch(() => {});
      throw e;
    } finally {
      c.release();
    }
  }

  private async saveOneTimeToken(userId: string, kind: string, hash: string, seconds: number) {
    await this.ctx.db.admin.query(
      `insert into auth.one_time_tokens (user_id, kind, token_hash, expires_at)
       values ($1, $2, $3, now() + make_interval(secs => $4))
       on conflict (user_id, kind) do update set token_hash = excluded.token_hash,
         expires_at = excluded.expires_at, attempts = 0`,
      [userId, kind, hash, seconds],
    );
  }

  private async recover(req: IncomingMessage, b: Record<string, unknown>) {
    const email = emailOf(b);
    if (!EMAIL_RE.test(email))
      throw authError(400, "validation_failed", "Unable to validate email address: invalid format");
    // Limited whether or not the address exists, so the answer does not tell.
    this.limitEmailSend(email);
    const u = await this.userByEmail(email);
    if (!u) return;
    const code = String(randomInt(0, 1_000_000)).padStart(6, "0");
    await this.saveOneTimeToken(u.id, "recovery", sha256(`${u.id}:${code}`), RECOVERY_CODE_SECONDS);
    await this.mail("password reset", email, resetCodeMail(mailLang(req.headers["accept-language"]), code));
  }

  private async verifyCode(req: IncomingMessage, b: Record<string, unknown>) {
    const email = emailOf(b);
    const code = typeof b.token === "string" ? b.token.trim() : "";
    if (b.type !== "recovery") throw authError(400, "validation_failed", "Only recovery codes can be verified here");
    if (!email || !code) throw authError(400, "validation_failed", "Verify requires an email and a token");
    const passed = this.limitAttempts(req, email);
    const invalid = authError(403, "otp_expired", "Token has expired or is invalid");
    const u = await this.userByEmail(email);
    if (!u) throw invalid;
    const { rows } = await this.ctx.db.admin.query<{ ok: boolean }>(
      `update auth.one_time_tokens set attempts = attempts + 1
        where user_id = $1 and kind = 'recovery'
        returning (token_hash = $2 and expires_at > now() and attempts <= $3) as ok`,
      [u.id, sha256(`${u.id}:${code}`), MAX_CODE_ATTEMPTS],
    );
    if (!rows[0]?.ok) throw invalid;
    passed();
    await this.ctx.db.admin.query(`delete from auth.one_time_tokens where user_id = $1 and kind = 'recovery'`, [u.id]);
    // A code that reached the mailbox also proves the address.
    const { rows: users } = await this.ctx.db.admin.query<UserRow>(
      `update auth.users set email_confirmed_at = coalesce(email_confirmed_at, now()), last_sign_in_at = now()
        where id = $1 returning *`,
      [u.id],
    );
    return this.sessionFor(users[0], this.ctx.db.admin, undefined, true);
  }

  private async confirmLink(res: ServerResponse, query: URLSearchParams) {
    const token = query.get("token") ?? "";
    const page = (status: number, text: string) =>
      send(
        res,
        status,
        `<!doctype html><meta charset="utf-8"><title>Kithra</title><p style="font:16px sans-serif;margin:3em">${text}</p>`,
        { "content-type": "text/html; charset=utf-8" },
      );
    const { rows } = await this.ctx.db.admin.query<{ user_id: string }>(
      `delete from auth.one_time_tokens where kind = 'confirmation' and token_hash = $1 and expires_at > now() returning user_id`,
      [sha256(token)],
    );
    if (!rows[0]) return page(403, "链接无效或已过期。");
    await this.ctx.db.admin.query(
      "update auth.users set email_confirmed_at = coalesce(email_confirmed_at, now()) where id = $1",
      [rows[0].user_id],
    );
    return page(200, "邮箱已验证，现在可以回到 Kithra 登录了。");
  }

  /** The signed-in caller's claims; the session must still be open. */
  async claims(req: IncomingMessage): Promise<AccessClaims> {
    const token = bearer(req);
    if (!token) throw authError(401, "no_authorization", "This endpoint requires a valid Bearer token");
    let caller;
    try {
      caller = await this.ctx.tokens.verify(token);
    } catch (e) {
      const msg = e instanceof TokenError && e.expired ? "token is expired" : "invalid JWT";
      throw authError(403, "bad_jwt", `invalid JWT: unable to parse or verify signature, ${msg}`);
    }
    if (caller.role !== "authenticated")
      throw authError(401, "no_authorization", "This endpoint requires a valid Bearer token");
    const { rows } = await this.ctx.db.admin.query(
      "select 1 from auth.sessions where id = $1 and user_id = $2 and revoked_at is null",
      [caller.claims.session_id, caller.claims.sub],
    );
    if (!rows[0]) throw authError(403, "session_not_found", "Session from session_id claim in JWT does not exist");
    return caller.claims;
  }

  private async currentUser(req: IncomingMessage): Promise<{ user: UserRow; claims: AccessClaims }> {
    const claims = await this.claims(req);
    const { rows } = await this.ctx.db.admin.query<UserRow>("select * from auth.users where id = $1", [claims.sub]);
    if (!rows[0]) throw authError(403, "user_not_found", "User from sub claim in JWT does not exist");
    return { user: rows[0], claims };
  }

  /**
   * A new password needs the current one (`current_password`, as the official client sends it),
   * except once in a session that a reset code opened: the code proved the owner. Either way every
   * other session of the user ends, so a token taken before the change no longer renews.
   */
  private async updateUser(req: IncomingMessage, b: Record<string, unknown>) {
    const { user: u, claims } = await this.currentUser(req);
    if (b.email !== undefined && normEmail(b.email) !== u.email) {
      throw authError(422, "email_change_not_supported", "Changing the e-mail address is not supported");
    }
    if (b.password === undefined) return userJson(u);
    const password = this.checkPassword(b.password);
    const { rows: open } = await this.ctx.db.admin.query<{ recovering: boolean }>(
      "select coalesce(recovery_until > now(), false) as recovering from auth.sessions where id = $1",
      [claims.session_id],
    );
    const recovering = open[0]?.recovering === true;
    if (!recovering) {
      const current = typeof b.current_password === "string" ? b.current_password : "";
      if (!current) {
        throw authError(400, "current_password_required", "Current password required when setting new password.");
      }
      const passed = this.limitAttempts(req, u.email);
      if (!(await this.ctx.passwords.verify(current, u.password_hash))) {
        throw authError(400, "current_password_mismatch", "Current password is incorrect.");
      }
      passed();
    }
    if (await this.ctx.passwords.verify(password, u.password_hash)) {
      throw authError(422, "same_password", "New password should be different from the old password.");
    }
    const hash = await this.ctx.passwords.hash(password);
    const c = await this.ctx.db.admin.connect();
    try {
      await c.query("begin");
      // The reset code's right is spent here, once, even by two changes sent together.
      const { rowCount } = await c.query(
        `update auth.sessions set recovery_until = null
          where id = $1 and revoked_at is null and ($2 = false or recovery_until > now())`,
        [claims.session_id, recovering],
      );
      if (!rowCount) {
        await c.query("rollback");
        throw recovering
          ? authError(400, "current_password_required", "Current password required when setting new password.")
          : authError(403, "session_not_found", "Session from session_id claim in JWT does not exist");
      }
      const { rows } = await c.query<UserRow>(
        "update auth.users set password_hash = $2, updated_at = now() where id = $1 returning *",
        [u.id, hash],
      );
      await c.query(
        "update auth.sessions set revoked_at = now() where user_id = $1 and id <> $2 and revoked_at is null",
        [u.id, claims.session_id],
      );
      await c.query("commit");
      return userJson(rows[0]);
    } catch (e) {
      await c.query("rollback").catch(() => {});
      throw e;
    } finally {
      c.release();
    }
  }

  private async logout(req: IncomingMessage, scope: string) {
    const claims = await this.claims(req);
    const sql = {
      global: "update auth.sessions set revoked_at = now() where user_id = $1 and revoked_at is null",
      local: "update auth.sessions set revoked_at = now() where user_id = $1 and id = $2",
      others: "update auth.sessions set revoked_at = now() where user_id = $1 and id <> $2 and revoked_at is null",
    }[scope];
    if (!sql) throw authError(400, "validation_failed", "Unsupported logout scope");
    await this.ctx.db.admin.query(sql, scope === "global" ? [claims.sub] : [claims.sub, claims.session_id]);
  }
}
