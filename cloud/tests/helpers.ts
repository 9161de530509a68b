import { createClient, type SupabaseClient } from "@supabase/supabase-js";
import { inject } from "vitest";
import WebSocket from "ws";
import { randomUUID } from "node:crypto";
import { request } from "node:http";
import { connect } from "node:net";
import { CATEGORIES, columnsOf, CONTACTS } from "../../ui/src/data/tables.ts";

export const cloud = inject("cloud");
export const PASSWORD = "Kithra-pass1";

export function client(
  url = cloud.url,
  key = cloud.anonKey,
  from?: string,
  headers?: Record<string, string>,
): SupabaseClient {
  return createClient(url, key, {
    auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false },
    realtime: { transport: WebSocket as never },
    global: { ...(from ? { fetch: fetchFrom(from) } : {}), ...(headers ? { headers } : {}) },
  });
}

/**
 * A fetch whose connections leave from `localAddress`: any 127.x.y.z reaches the loopback server,
 * so a test can be callers at several addresses.
 */
export function fetchFrom(localAddress: string): typeof fetch {
  return async (input, init) => {
    const req = new Request(input, init);
    const body = req.body ? Buffer.from(await req.arrayBuffer()) : null;
    return new Promise<Response>((resolve, reject) => {
      const out = request(
        req.url,
        { method: req.method, headers: Object.fromEntries(req.headers), localAddress },
        (res) => {
          const chunks: Buffer[] = [];
          res.on("data", (c: Buffer) => chunks.push(c));
          res.on("error", reject);
          res.on("end", () => {
            const headers = new Headers();
            for (const [k, v] of Object.entries(res.headers)) {
              for (const one of Array.isArray(v) ? v : v === undefined ? [] : [v]) headers.append(k, one);
            }
            const status = res.statusCode ?? 500;
            const empty = status === 204 || status === 304 || req.method === "HEAD";
            resolve(new Response(empty ? null : Buffer.concat(chunks), { status, headers }));
          });
        },
      );
      out.on("error", reject);
      out.end(body ?? undefined);
    });
  };
}

export const newEmail = () => `u-${randomUUID()}@example.com`;

/** A signed-up, signed-in user with its own client (calling from `from`, when given). */
export async function newUser(url = cloud.url, from?: string) {
  const c = client(url, cloud.anonKey, from);
  const email = newEmail();
  const { data, error } = await c.auth.signUp({ email, password: PASSWORD });
  if (error || !data.session || !data.user) throw new Error(`sign-up failed: ${error?.message}`);
  return { client: c, id: data.user.id, email, session: data.session };
}

/** Another client signed in as the same user (another device, at `from` when given). */
export async function signedIn(email: string, url = cloud.url, password = PASSWORD, from?: string) {
  const c = client(url, cloud.anonKey, from);
  const { data, error } = await c.auth.signInWithPassword({ email, password });
  if (error || !data.session) throw new Error(`sign-in failed: ${error?.message}`);
  return c;
}

export interface Mail {
  to: string;
  subject: string;
  text: string;
  sent_at: string;
}
export async function mailTo(address: string, url = cloud.url): Promise<Mail[]> {
  const res = await fetch(`${url}/dev/mailbox`);
  const all = (await res.json()) as Mail[];
  return all.filter((m) => m.to === address);
}

export const now = () => new Date().toISOString();

export const CONTACT_COLUMNS = columnsOf(CONTACTS);
export const TAG_COLUMNS = columnsOf(CATEGORIES);

/** A contact row as the sync engine pushes it: all 22 columns plus enc. */
export function contactRow(userId: string, over: Record<string, unknown> = {}): Record<string, unknown> {
  const t = now();
  return {
    id: randomUUID(),
    user_id: userId,
    name: "李雷",
    role: "",
    company: "",
    industry: null,
    city: null,
    phone: "",
    email: null,
    notes: null,
    resource_tags: null,
    met_at: null,
    birthday: null,
    preferences: null,
    strength: 50,
    last_contact_at: null,
    interaction_count: 0,
    category_id: null,
    is_demo: 0,
    created_at: t,
    updated_at: t,
    deleted_at: null,
    enc: null,
    ...over,
  };
}

export function tagRow(userId: string, over: Record<string, unknown> = {}): Record<string, unknown> {
  const t = now();
  return {
    id: randomUUID(),
    user_id: userId,
    name: "朋友",
    color: "#4aa3df",
    sort: 1,
    preset_key: "",
    created_at: t,
    updated_at: t,
    deleted_at: null,
    enc: null,
    ...over,
  };
}

/** Resolves once `predicate` holds for a value pushed into `list`. */
export function waitFor<T>(list: T[], predicate: (v: T) => boolean, what: string, timeoutMs = 10_000): Promise<T> {
  return new Promise((resolve, reject) => {
    const start = Date.now();
    const tick = () => {
      const hit = list.find(predicate);
      if (hit) return resolve(hit);
      if (Date.now() - start > timeoutMs) return reject(new Error(`never received: ${what}`));
      setTimeout(tick, 20);
    };
    tick();
  });
}

export interface RawAnswer {
  status: number;
  headers: Record<string, string>;
  body: string;
  closed: boolean;
}

/**
 * Sends exactly `bytes` on a fresh connection and reads one answer. `closed` tells whether the
 * server then closed the connection (waited for only when it announced Connection: close).
 */
export function rawHttp(
  bytes: string | Buffer | (string | Buffer)[],
  url = cloud.url,
  timeoutMs = 10_000,
): Promise<RawAnswer> {
  const { hostname, port } = new URL(url);
  return new Promise((resolve, reject) => {
    const socket = connect(Number(port), hostname);
    let data = Buffer.alloc(0);
    let answer: RawAnswer | null = null;
    const timer = setTimeout(() => {
      socket.destroy();
      if (answer) resolve(answer);
      else reject(new Error(`no answer within ${timeoutMs} ms: ${data.toString("latin1").slice(0, 200)}`));
    }, timeoutMs);
    const finish = (closed: boolean) => {
      clearTimeout(timer);
      socket.destroy();
      if (answer) resolve({ ...answer, closed });
      else
        reject(
          new Error(`connection closed without an answer: ${JSON.stringify(data.toString("latin1").slice(0, 200))}`),
        );
    };
    socket.on("data", (chunk) => {
      data = Buffer.concat([data, chunk]);
      if (answer) return;
      const end = data.indexOf("\r\n\r\n");
      if (end < 0) return;
      const [statusLine, ...lines] = data.subarray(0, end).toString("latin1").split("\r\n");
      const headers: Record<string, string> = {};
      for (const l of lines) {
        const i = l.indexOf(":");
        headers[l.slice(0, i).trim().toLowerCase()] = l.slice(i + 1).trim();
      }
      const length = Number(headers["content-length"] ?? 0);
      if (data.length < end + 4 + length) return;
      answer = {
        status: Number(statusLine.split(" ")[1]),
        headers,
        body: data.subarray(end + 4, end + 4 + length).toString("utf8"),
        closed: false,
      };
      if (headers.connection?.toLowerCase() !== "close") finish(false);
    });
    socket.on("close", () => finish(true));
    socket.on("error", (e) => {
      if (!answer) {
        clearTimeout(timer);
        reject(e);
      }
    });
    socket.on("connect", () => {
      for (const b of Array.isArray(bytes) ? bytes : [bytes]) socket.write(b);
    });
  });
}

/** The server still answers an ordinary request the way the official client makes it. */
export async function stillAnswers(url = cloud.url, key = cloud.anonKey): Promise<void> {
  const res = await fetch(`${url}/auth/v1/health`, { headers: { apikey: key } });
  if (res.status !== 200) throw new Error(`health check answered ${res.status}`);
  // One that reaches the database too.
  const { error } = await client(url, key).auth.refreshSession({ refresh_token: "no-such-token" });
  if (error?.code !== "refresh_token_not_found") throw new Error(`refresh answered ${error?.status} ${error?.code}`);
}
