// Small helpers over node:http: bodies with a size limit, JSON answers, CORS.
import type { IncomingMessage, ServerResponse } from "node:http";
import type { Socket } from "node:net";

export class HttpError extends Error {
  constructor(
    readonly status: number,
    readonly body: unknown,
    readonly headers: Record<string, string> = {},
  ) {
    super(typeof body === "object" && body && "message" in body ? String(body.message) : `HTTP ${status}`);
  }
}

/** Bodies past this depth are refused before anything parses or stores them: real rows are flat. */
export const MAX_JSON_DEPTH = 64;

export function readBody(req: IncomingMessage, limit: number): Promise<string> {
  return new Promise((resolve, reject) => {
    // The connection closes once the 413 is out (see app.ts); until then the rest is read and
    // dropped, so the client is not reset before it can read the answer.
    const tooLarge = () => {
      req.removeListener("data", onData);
      req.resume();
      reject(new HttpError(413, { message: "request body too large" }, { connection: "close" }));
    };
    const declared = Number(req.headers["content-length"]);
    if (Number.isFinite(declared) && declared > limit) return tooLarge();
    const chunks: Buffer[] = [];
    let size = 0;
    function onData(c: Buffer) {
      size += c.length;
      if (size > limit) return tooLarge();
      chunks.push(c);
    }
    req.on("data", onData);
    req.on("end", () => resolve(Buffer.concat(chunks).toString("utf8")));
    req.on("error", reject);
  });
}

const LINGER_MS = 2000;

/**
 * Makes the close that follows an answer with Connection: close a graceful one. Closing while
 * the client is still sending (a body over the limit) resets the connection, and a reset can
 * discard the answer before the client reads it. So: end our side once the answer is out, drop
 * whatever still arrives, and close when the client does or after a short while.
 */
export function closeGracefully(socket: Socket) {
  // node:http ends a Connection: close exchange through this method.
  socket.destroySoon = () => {
    if (socket.destroyed) return;
    const timer = setTimeout(() => socket.destroy(), LINGER_MS);
    timer.unref();
    socket.once("close", () => clearTimeout(timer));
    socket.once("end", () => socket.destroy());
    socket.end();
    socket.resume();
  };
}

/** True when arrays and objects in `text` nest deeper than `max` (strings are skipped). */
export function jsonTooDeep(text: string, max = MAX_JSON_DEPTH): boolean {
  let depth = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c === 0x22) {
      // a string: skip to its closing quote
      for (i++; i < text.length; i++) {
        const d = text.charCodeAt(i);
        if (d === 0x5c) i++;
        else if (d === 0x22) break;
      }
    } else if (c === 0x5b || c === 0x7b) {
      if (++depth > max) return true;
    } else if (c === 0x5d || c === 0x7d) depth--;
  }
  return false;
}

export function parseJsonBody(text: string): unknown {
  if (text.trim() === "") return {};
  // Deep values would overflow the stack later on (JSON.stringify, PostgreSQL's parser).
  if (jsonTooDeep(text))
    throw new HttpError(400, { message: `the request body nests deeper than ${MAX_JSON_DEPTH} levels` });
  try {
    return JSON.parse(text);
  } catch {
    throw new HttpError(400, { message: "could not parse the request body as JSON" });
  }
}

/** A request target as a URL; null when it is not one (no request may throw for it). */
export function requestUrl(target: string | undefined): URL | null {
  try {
    return new URL(target ?? "/", "http://localhost");
  } catch {
    return null;
  }
}

/** One path segment, percent-decoded; bad encoding is the caller's mistake, not ours. */
export function decodeSegment(segment: string): string {
  try {
    return decodeURIComponent(segment);
  } catch {
    throw new HttpError(400, { message: "the request path is not valid percent-encoding" });
  }
}

export function send(res: ServerResponse, status: number, body: string | null, headers: Record<string, string> = {}) {
  if (body === null) {
    res.writeHead(status, headers);
    res.end();
    return;
  }
  if (!headers["content-type"]) headers["content-type"] = "application/json; charset=utf-8";
  // One buffer with its length: large answers (a 10,000-row pull) then go out unchunked.
  const bytes = Buffer.from(body, "utf8");
  headers["content-length"] = String(bytes.length);
  res.writeHead(status, headers);
  res.end(bytes);
}

export const sendJson = (res: ServerResponse, status: number, value: unknown, headers: Record<string, string> = {}) =>
  send(res, status, JSON.stringify(value), headers);

export function bearer(req: IncomingMessage): string | null {
  const h = req.headers.authorization;
  if (!h) return null;
  const m = /^Bearer\s+(\S+)$/i.exec(h);
  return m ? m[1] : null;
}

export function isLoopback(address: string | undefined): boolean {
  return !!address && (address === "::1" || address.startsWith("127.") || address.startsWith("::ffff:127."));
}

/** The Host header split into a lower-case name and a port ('' when none is given). */
export function parseHost(header: string | undefined): { name: string; port: string } | null {
  const m = /^(\[[0-9a-f:.]+\]|[a-z0-9._-]+)(?::(\d{1,5}))?$/i.exec(header ?? "");
  return m ? { name: m[1].toLowerCase(), port: m[2] ?? "" } : null;
}

const loopbackName = (name: string) =>
  name === "localhost" || name.endsWith(".localhost") || name === "[::1]" || /^127(\.\d{1,3}){3}$/.test(name);

/**
 * Whether a request is addressed to this server: a loopback name, or the public address it was
 * configured with. Anything else is a page that got another name to resolve to us (DNS
 * rebinding), so it gets no answer.
 */
export function hostAllowed(header: string | undefined, publicUrl: string): boolean {
  const host = parseHost(header);
  if (!host) return false;
  if (loopbackName(host.name)) return true;
  try {
    const pub = new URL(publicUrl);
    const defaultPort = pub.protocol === "https:" ? "443" : "80";
    return host.name === pub.hostname && (host.port || defaultPort) === (pub.port || defaultPort);
  } catch {
    return false;
  }
}

/** Only these names, with the port the request came in on: the mailbox holds reset codes. */
export function mailboxHostAllowed(header: string | undefined, localPort: number | undefined): boolean {
  const host = parseHost(header);
  return !!host && ["localhost", "127.0.0.1", "[::1]"].includes(host.name) && host.port === String(localPort ?? "");
}

const ALLOWED_HEADERS =
  "apikey, authorization, x-client-info, x-supabase-api-version, content-type, accept, accept-profile, content-profile, prefer, range, x-region";
const EXPOSED_HEADERS = "content-range, content-location, location, retry-after, x-relay-error, x-supabase-api-version";

/** The interface's own origins (desktop schemes) and pages on this machine. */
export function originAllowed(origin: string, extra: string[]): boolean {
  if (origin === "kithra://localhost" || origin === "http://kithra.localhost" || origin === "https://kithra.localhost")
    return true;
  if (extra.includes(origin)) return true;
  return /^https?:\/\/(localhost|127\.0\.0\.1|\[::1\])(:\d+)?$/.test(origin);
}

export function corsHeaders(req: IncomingMessage, extra: string[]): Record<string, string> {
  const origin = req.headers.origin;
  if (!origin || !originAllowed(origin, extra)) return { vary: "Origin" };
  return {
    "access-control-allow-origin": origin,
    "access-control-allow-methods": "GET, POST, PUT, PATCH, DELETE, OPTIONS",
    "access-control-allow-headers": ALLOWED_HEADERS,
    "access-control-expose-headers": EXPOSED_HEADERS,
    "access-control-max-age": "600",
    vary: "Origin",
  };
}
