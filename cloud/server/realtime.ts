// /realtime/v1/websocket: the Phoenix channel subset the official client uses for
// postgres_changes. The change feed (migrations/*_change_feed.sql) notifies keys; each change is
// read again as its owner (under row-level security) and sent only to that owner's channels,
// and only while the channel's access token is valid.
import type { IncomingMessage, Server } from "node:http";
import type { Duplex } from "node:stream";
import pg from "pg";
import { WebSocketServer, type WebSocket } from "ws";
import type { Context } from "./context.ts";
import { runAs } from "./rest.ts";
import { TABLES, ident, tableDef } from "./schema.ts";
import type { Caller } from "./tokens.ts";
import { hostAllowed, parseHost, requestUrl } from "./http.ts";

const IDLE_MS = 75_000;
const MAX_CHANNELS = 100;

interface Subscription {
  id: number;
  event: string;
  schema: string;
  table: string;
  filter?: string;
  match?: { column: string; value: string };
}
interface Channel {
  conn: Conn;
  topic: string;
  joinRef: string | null;
  subs: Subscription[];
  userId: string | null;
  exp: number;
}
interface Conn {
  ws: WebSocket;
  vsn2: boolean;
  channels: Map<string, Channel>;
  lastSeen: number;
  /** Joins still checking their token, by topic: they count against the cap too. */
  joining: Map<string, number>;
}
interface Change {
  table: string;
  type: "INSERT" | "UPDATE" | "DELETE";
  user_id: string;
  keys: string[];
  at: string;
}

function refuse(socket: Duplex, status: string) {
  if (socket.writable) socket.end(`HTTP/1.1 ${status}\r\nConnection: close\r\nContent-Length: 0\r\n\r\n`);
  else socket.destroy();
}

type Frame = [string | null, string | null, string, string, unknown];

/** A frame's text, however the socket library hands it over. */
function rawText(data: WebSocket.RawData): string {
  if (Array.isArray(data)) return Buffer.concat(data).toString("utf8");
  return Buffer.from(data as ArrayBuffer).toString("utf8");
}

/** A client's field as text, or the fallback when it is absent or not text. */
const textOr = (v: unknown, fallback: string): string => (typeof v === "string" ? v : fallback);

/** A row's column as the text a filter compares against. */
const scalarText = (v: unknown): string => (typeof v === "string" ? v : typeof v === "number" ? String(v) : "");

export class Realtime {
  private wss = new WebSocketServer({ noServer: true, maxPayload: 1024 * 1024 });
  private conns = new Set<Conn>();
  private byUser = new Map<string, Set<Channel>>();
  private listener: pg.Client | null = null;
  private queue: Promise<void> = Promise.resolve();
  private nextSubId = 40_000_001;
  private sweep: NodeJS.Timeout | null = null;
  private closed = false;

  constructor(private ctx: Context) {}

  async start(server: Server): Promise<void> {
    server.on("upgrade", (req, socket, head) => this.upgrade(req, socket, head));
    await this.listen();
    this.sweep = setInterval(() => {
      const now = Date.now();
      for (const c of this.conns) if (now - c.lastSeen > IDLE_MS) c.ws.terminate();
    }, 15_000);
    this.sweep.unref();
  }

  async stop(): Promise<void> {
    this.closed = true;
    if (this.sweep) clearInterval(this.sweep);
    for (const c of this.conns) c.ws.terminate();
    this.wss.close();
    await this.listener?.end().catch(() => {});
  }

  private async listen(): Promise<void> {
    const client = new pg.Client(this.ctx.db.adminConfig);
    client.on("notification", (n) => {
      if (n.channel !== "kithra_changes" || !n.payload) return;
      let change: Change;
      try {
        change = JSON.parse(n.payload) as Change;
      } catch {
        return;
      }
      // One at a time, so subscribers see changes in commit order.
      this.queue = this.queue
        .then(() => this.deliver(change))
        .catch((e) => this.ctx.log(`realtime: ${(e as Error).message}`));
    });
    client.on("error", (e) => {
      this.ctx.log(`realtime: change feed connection lost (${e.message}); reconnecting`);
      this.listener = null;
      if (!this.closed) setTimeout(() => void this.listen().catch(() => {}), 1000).unref();
    });
    await client.connect();
    await client.query("listen kithra_changes");
    this.listener = client;
  }

  private upgrade(req: IncomingMessage, socket: Duplex, head: Buffer) {
    // The HTTP server lets go of the socket here: without a listener a reset would throw.
    socket.on("error", () => socket.destroy());
    try {
      this.accept(req, socket, head);
    } catch (e) {
      this.ctx.log(`realtime: upgrade failed: ${(e as Error)?.stack ?? String(e)}`);
      refuse(socket, "500 Internal Server Error");
    }
  }

  private accept(req: IncomingMessage, socket: Duplex, head: Buffer) {
    const url = requestUrl(req.url);
    if (!url || !parseHost(req.headers.host)) return refuse(socket, "400 Bad Request");
    if (!hostAllowed(req.headers.host, this.ctx.settings.publicUrl)) return refuse(socket, "421 Misdirected Request");
    if (url.pathname !== "/realtime/v1/websocket") return refuse(socket, "404 Not Found");
    if (!this.ctx.tokens.isApiKey(url.searchParams.get("apikey") ?? (req.headers.apikey as string | undefined))) {
      return refuse(socket, "401 Unauthorized");
    }
    this.wss.handleUpgrade(req, socket, head, (ws) => {
      const conn: Conn = {
        ws,
        vsn2: url.searchParams.get("vsn") !== "1.0.0",
        channels: new Map(),
        lastSeen: Date.now(),
        joining: new Map(),
      };
      this.conns.add(conn);
      ws.on("message", (data, isBinary) => {
        conn.lastSeen = Date.now();
        if (isBinary) return;
        this.onMessage(conn, rawText(data)).catch((e) => this.ctx.log(`realtime: ${(e as Error).message}`));
      });
      ws.on("close", () => {
        for (const ch of conn.channels.values()) this.forget(ch);
        this.conns.delete(conn);
      });
      ws.on("error", () => ws.terminate());
    });
  }

  private send(conn: Conn, f: Frame) {
    if (conn.ws.readyState !== conn.ws.OPEN) return;
    const [join_ref, ref, topic, event, payload] = f;
    conn.ws.send(JSON.stringify(conn.vsn2 ? f : { join_ref, ref, topic, event, payload }));
  }

  private reply(
    conn: Conn,
    joinRef: string | null,
    ref: string | null,
    topic: string,
    status: "ok" | "error",
    response: unknown,
  ) {
    this.send(conn, [joinRef, ref, topic, "phx_reply", { status, response }]);
  }

  private async onMessage(conn: Conn, text: string) {
    let m: unknown;
    try {
      m = JSON.parse(text);
    } catch {
      return;
    }
    let joinRef: string | null, ref: string | null, topic: string, event: string, payload: Record<string, unknown>;
    if (Array.isArray(m))
      [joinRef, ref, topic, event, payload] = m as Frame as [
        string | null,
        string | null,
        string,
        string,
        Record<string, unknown>,
      ];
    else {
      const o = m as Record<string, unknown>;
      [joinRef, ref, topic, event, payload] = [
        o.join_ref as string | null,
        o.ref as string | null,
        o.topic as string,
        o.event as string,
        o.payload as Record<string, unknown>,
      ];
    }
    if (typeof topic !== "string" || typeof event !== "string") return;
    payload = payload && typeof payload === "object" ? payload : {};

    if (topic === "phoenix" && event === "heartbeat") return this.reply(conn, null, ref, topic, "ok", {});
    if (event === "phx_join") return this.join(conn, joinRef, ref, topic, payload);
    const ch = conn.channels.get(topic);
    if (event === "phx_leave") {
      if (ch) {
        this.forget(ch);
        conn.channels.delete(topic);
      }
      return this.reply(conn, joinRef, ref, topic, "ok", {});
    }
    if (event === "access_token" && ch) {
      const caller = await this.callerFor(payload.access_token);
      this.authorize(ch, caller === "invalid" ? null : caller);
      return;
    }
    if (ch) this.reply(conn, joinRef, ref, topic, "ok", {});
  }

  private async callerFor(token: unknown): Promise<Caller | null | "invalid"> {
    if (typeof token !== "string" || token === "") return null;
    try {
      return await this.ctx.tokens.verify(token);
    } catch {
      return "invalid";
    }
  }

  private authorize(ch: Channel, caller: Caller | null) {
    this.forget(ch);
    ch.userId = caller?.role === "authenticated" ? caller.claims.sub : null;
    ch.exp = caller?.role === "authenticated" ? caller.claims.exp : 0;
    if (ch.userId) {
      let set = this.byUser.get(ch.userId);
      if (!set) this.byUser.set(ch.userId, (set = new Set()));
      set.add(ch);
    }
  }

  private forget(ch: Channel) {
    if (!ch.userId) return;
    const set = this.byUser.get(ch.userId);
    set?.delete(ch);
    if (set && set.size === 0) this.byUser.delete(ch.userId);
  }

  private async join(
    conn: Conn,
    joinRef: string | null,
    ref: string | null,
    topic: string,
    payload: Record<string, unknown>,
  ) {
    // Joins sent back to back all arrive before the first one finishes; counting only finished
    // ones would let a burst through.
    if (!conn.channels.has(topic) && !conn.joining.has(topic)) {
      let taken = conn.channels.size;
      for (const t of conn.joining.keys()) if (!conn.channels.has(t)) taken++;
      if (taken >= MAX_CHANNELS)
        return this.reply(conn, joinRef, ref, topic, "error", { reason: "too many channels on one connection" });
    }
    conn.joining.set(topic, (conn.joining.get(topic) ?? 0) + 1);
    try {
      await this.completeJoin(conn, joinRef, ref, topic, payload);
    } finally {
      const n = (conn.joining.get(topic) ?? 1) - 1;
      if (n > 0) conn.joining.set(topic, n);
      else conn.joining.delete(topic);
    }
  }

  private async completeJoin(
    conn: Conn,
    joinRef: string | null,
    ref: string | null,
    topic: string,
    payload: Record<string, unknown>,
  ) {
    const config = (payload.config ?? {}) as { postgres_changes?: unknown };
    const wanted = Array.isArray(config.postgres_changes) ? (config.postgres_changes as Record<string, unknown>[]) : [];
    const subs: Subscription[] = [];
    for (const w of wanted) {
      if (!w || typeof w !== "object")
        return this.reply(conn, joinRef, ref, topic, "error", { reason: "unsupported postgres_changes subscription" });
      const event = textOr(w.event, "*").toUpperCase();
      const schema = textOr(w.schema, "public");
      const table = textOr(w.table, "");
      const def = tableDef(table);
      if (schema !== "public" || !def?.realtime || !["*", "INSERT", "UPDATE", "DELETE"].includes(event)) {
        return this.reply(conn, joinRef, ref, topic, "error", {
          reason: `unsupported postgres_changes subscription on ${schema}.${table}`,
        });
      }
      const sub: Subscription = { id: this.nextSubId++, event: textOr(w.event, "*"), schema, table };
      if (typeof w.filter === "string" && w.filter !== "") {
        const f = /^([a-z_][a-z0-9_]*)=eq\.(.*)$/.exec(w.filter);
        if (!f || !Object.hasOwn(def.columns, f[1])) {
          return this.reply(conn, joinRef, ref, topic, "error", { reason: `unsupported filter ${w.filter}` });
        }
        sub.filter = w.filter;
        sub.match = { column: f[1], value: f[2] };
      }
      subs.push(sub);
    }
    const caller = await this.callerFor(payload.access_token);
    if (caller === "invalid") {
      return this.reply(conn, joinRef, ref, topic, "error", {
        reason: "Invalid token: the access token is expired or could not be verified",
      });
    }
    // Closed while the token was checked: registering now would keep the channel forever.
    if (conn.ws.readyState !== conn.ws.OPEN) return;
    const old = conn.channels.get(topic);
    if (old) this.forget(old);
    const ch: Channel = { conn, topic, joinRef, subs, userId: null, exp: 0 };
    conn.channels.set(topic, ch);
    this.authorize(ch, caller);
    this.reply(conn, joinRef, ref, topic, "ok", {
      postgres_changes: subs.map((s) => ({
        id: s.id,
        event: s.event,
        schema: s.schema,
        table: s.table,
        ...(s.filter ? { filter: s.filter } : {}),
      })),
    });
  }

  private async deliver(change: Change) {
    const def = tableDef(change.table);
    const listeners = this.byUser.get(change.user_id);
    if (!def || !listeners) return;
    const now = Math.floor(Date.now() / 1000);
    const targets: { ch: Channel; subs: Subscription[] }[] = [];
    for (const ch of [...listeners]) {
      if (ch.exp <= now) {
        // The token ran out without a renewal: nothing more until a valid one arrives.
        this.forget(ch);
        ch.userId = null;
        this.send(ch.conn, [
          ch.joinRef,
          null,
          ch.topic,
          "system",
          {
            status: "error",
            extension: "system",
            channel: ch.topic.replace(/^realtime:/, ""),
            message: "Token has expired",
          },
        ]);
        continue;
      }
      const subs = ch.subs.filter(
        (s) => s.table === change.table && (s.event === "*" || s.event.toUpperCase() === change.type),
      );
      if (subs.length) targets.push({ ch, subs });
    }
    if (!targets.length) return;

    const columns = Object.entries(def.columns).map(([name, type]) => ({ name, type }));
    const keyColumn = def.primaryKey[def.primaryKey.length - 1];
    let records: Record<string, unknown>[];
    if (change.type === "DELETE") {
      records = change.keys.map((k) =>
        Object.fromEntries(def.primaryKey.map((c) => [c, c === keyColumn ? k : change.user_id])),
      );
    } else {
      const owner: Caller = { role: "authenticated", claims: { sub: change.user_id, role: "authenticated" } as never };
      const list = Object.keys(def.columns)
        .map((c) => `_t.${ident(c)}`)
        .join(", ");
      records = await runAs<Record<string, unknown>>(
        this.ctx,
        owner,
        true,
        async (q) =>
          (
            await q(`select ${list} from public.${ident(change.table)} as _t where _t.${ident(keyColumn)} = any($1)`, [
              change.keys,
            ])
          ).rows,
      );
    }
    for (const record of records) {
      const data: Record<string, unknown> = {
        schema: "public",
        table: change.table,
        commit_timestamp: change.at,
        type: change.type,
        errors: null,
        columns,
        record: change.type === "DELETE" ? {} : record,
      };
      if (change.type !== "INSERT")
        data.old_record = Object.fromEntries(
          def.primaryKey.map((c) => [c, c === keyColumn ? record[c] : change.user_id]),
        );
      const probe = change.type === "DELETE" ? { ...record, user_id: change.user_id } : record;
      for (const { ch, subs } of targets) {
        const ids = subs
          .filter((s) => !s.match || scalarText(probe[s.match.column]) === s.match.value)
          .map((s) => s.id);
        if (ids.length) this.send(ch.conn, [ch.joinRef, null, ch.topic, "postgres_changes", { ids, data }]);
      }
    }
  }
}

export const REALTIME_TABLES = Object.keys(TABLES).filter((t) => TABLES[t].realtime);
