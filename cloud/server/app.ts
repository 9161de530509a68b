// The backend's one origin: routing, the public-key check, CORS and error answers.
import { createServer, type IncomingMessage, type Server, type ServerResponse } from "node:http";
import type { Context } from "./context.ts";
import { Auth } from "./auth.ts";
import { handleRest } from "./rest.ts";
import { handleFunction } from "./functions.ts";
import { Realtime } from "./realtime.ts";
import {
  HttpError,
  closeGracefully,
  corsHeaders,
  decodeSegment,
  hostAllowed,
  isLoopback,
  mailboxHostAllowed,
  parseHost,
  requestUrl,
  send,
  sendJson,
} from "./http.ts";

export interface App {
  server: Server;
  realtime: Realtime;
  close(): Promise<void>;
}

export async function createApp(ctx: Context): Promise<App> {
  const auth = new Auth(ctx);
  const realtime = new Realtime(ctx);

  async function route(req: IncomingMessage, res: ServerResponse, url: URL) {
    const path = url.pathname;
    // Confirmation links are opened in a browser, without the public key.
    const isLink = path === "/auth/v1/verify" && req.method === "GET";
    if (!isLink && !ctx.tokens.isApiKey((req.headers.apikey as string | undefined) ?? url.searchParams.get("apikey"))) {
      throw new HttpError(401, {
        message: "Invalid API key",
        hint: "Double check your Supabase `anon` or `service_role` API key.",
      });
    }
    if (path.startsWith("/auth/v1/")) return auth.handle(req, res, path.slice("/auth/v1".length), url.searchParams);
    const rest = /^\/rest\/v1\/([^/]+)$/.exec(path);
    if (rest) {
      const query = new URLSearchParams(url.searchParams);
      query.delete("apikey");
      return handleRest(ctx, req, res, decodeSegment(rest[1]), query);
    }
    const fn = /^\/functions\/v1\/([^/]+)$/.exec(path);
    if (fn) return handleFunction(ctx, auth, req, res, decodeSegment(fn[1]));
    throw new HttpError(404, { message: "not found" });
  }

  /** Reset codes are in there: only for this machine, by a loopback name, never to other origins. */
  async function mailbox(req: IncomingMessage, res: ServerResponse) {
    if (
      req.method !== "GET" ||
      !ctx.mailbox ||
      !isLoopback(req.socket.remoteAddress) ||
      !mailboxHostAllowed(req.headers.host, req.socket.localPort)
    ) {
      throw new HttpError(404, { message: "not found" });
    }
    sendJson(res, 200, await ctx.mailbox.list());
  }

  /** Liveness (the process answers) and readiness (its database answers), for supervisors. */
  async function health(req: IncomingMessage, res: ServerResponse, path: string) {
    if (req.method !== "GET" && req.method !== "HEAD") throw new HttpError(405, { message: "use GET" });
    if (path === "/health") return sendJson(res, 200, { status: "ok" });
    try {
      await ctx.db.admin.query("select 1");
      await ctx.db.api.query("select 1");
    } catch {
      return sendJson(res, 503, { status: "unavailable", reason: "the database does not answer" });
    }
    sendJson(res, 200, { status: "ready" });
  }

  function fail(req: IncomingMessage, res: ServerResponse, e: unknown) {
    try {
      if (res.headersSent) {
        res.destroy();
        return;
      }
      if (e instanceof HttpError) {
        if (e.status === 429) e.headers["retry-after"] ??= "60";
        if (e.headers.connection === "close") closeGracefully(req.socket);
        return sendJson(res, e.status, e.body, e.headers);
      }
      ctx.log(
        `error in ${req.method} ${requestUrl(req.url)?.pathname ?? "(bad target)"}: ${(e as Error)?.stack ?? String(e)}`,
      );
      sendJson(res, 500, { message: "internal error" });
    } catch {
      res.destroy();
    }
  }

  async function onRequest(req: IncomingMessage, res: ServerResponse): Promise<void> {
    const url = requestUrl(req.url);
    if (!url) throw new HttpError(400, { message: "the request target is not a valid URL" }, { connection: "close" });
    if (!parseHost(req.headers.host)) throw new HttpError(400, { message: "the request has no valid Host header" });
    if (!hostAllowed(req.headers.host, ctx.settings.publicUrl)) {
      throw new HttpError(421, { message: "this server does not answer for that host name" });
    }
    if (url.pathname === "/dev/mailbox") return mailbox(req, res);
    if (url.pathname === "/health" || url.pathname === "/ready") return health(req, res, url.pathname);
    const cors = corsHeaders(req, ctx.settings.corsOrigins);
    for (const [k, v] of Object.entries(cors)) res.setHeader(k, v);
    if (req.method === "OPTIONS") return send(res, 204, null);
    return route(req, res, url);
  }

  const server = createServer((req, res) => {
    // Nothing a request carries may take the process down: every fault becomes an answer.
    try {
      onRequest(req, res).catch((e: unknown) => fail(req, res, e));
    } catch (e) {
      fail(req, res, e);
    }
  });
  server.keepAliveTimeout = 30_000;
  await realtime.start(server);
  return {
    server,
    realtime,
    async close() {
      await realtime.stop();
      server.closeAllConnections();
      await new Promise<void>((resolve) => server.close(() => resolve()));
    },
  };
}
