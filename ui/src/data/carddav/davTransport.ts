// How CardDAV requests leave Kithra: one request in, one response out. The client above it never
// touches the network itself, so the same client runs over the page's fetch, over the host, or in
// a test against a real server.
import { DavError } from "./davError";

export interface DavRequest {
  method: "PROPFIND" | "REPORT" | "GET" | "PUT" | "DELETE";
  url: string;
  headers: Record<string, string>;
  body?: string;
}

export interface DavResponse {
  status: number;
  /** The address the answer came from, after redirects: relative hrefs are read against it. */
  url: string;
  header(name: string): string | null;
  body: string;
}

export type DavTransport = (request: DavRequest) => Promise<DavResponse>;

const LOOPBACK_V4 = /^127(?:\.\d{1,3}){3}$/;

/** Whether a host name is this machine: plain http is allowed only there. */
export function isLoopback(hostname: string): boolean {
  const h = hostname.toLowerCase().replace(/^\[|\]$/g, "");
  return h === "localhost" || h.endsWith(".localhost") || LOOPBACK_V4.test(h) || h === "::1";
}

/**
 * The server address the user typed, as a URL: "https://" is assumed when no scheme is given;
 * plain http only to this machine, and nothing but http(s).
 */
export function serverUrl(typed: string): URL {
  const text = typed.trim();
  let url: URL;
  try {
    url = new URL(/^[a-z][a-z0-9+.-]*:\/\//i.test(text) ? text : `https://${text}`);
  } catch {
    throw new DavError("address");
  }
  if (url.protocol === "http:" && !isLoopback(url.hostname)) throw new DavError("insecure");
  if (url.protocol !== "https:" && url.protocol !== "http:") throw new DavError("address");
  if (!url.pathname.endsWith("/")) url.pathname += "/";
  url.hash = "";
  return url;
}

// Node's names for a certificate that cannot be trusted; a browser only says the request failed.
const CERTIFICATE = /CERT|SELF_SIGNED|UNABLE_TO_VERIFY|UNABLE_TO_GET_ISSUER|ERR_TLS|HOSTNAME_MISMATCH|ALTNAME/;

/** Why a request never got an answer, from the error fetch threw. */
export function failureOf(e: unknown): DavError {
  const cause = (e as { cause?: { code?: unknown; message?: unknown } } | null)?.cause;
  const code = typeof cause?.code === "string" ? cause.code : "";
  const message = typeof cause?.message === "string" ? cause.message : "";
  if (CERTIFICATE.test(code) || /certificate/i.test(message)) return new DavError("certificate");
  if (code === "ENOTFOUND" || code === "EAI_AGAIN" || code === "ECONNREFUSED" || code === "EHOSTUNREACH")
    return new DavError("notfound");
  return new DavError("network");
}

/** The transport over a fetch function; certificates are checked as fetch checks them, never skipped. */
export function fetchTransport(fetchFn: typeof fetch = fetch): DavTransport {
  return async (request) => {
    let res: Response;
    try {
      res = await fetchFn(request.url, {
        method: request.method,
        headers: request.headers,
        body: request.body,
        redirect: "follow",
      });
    } catch (e) {
      throw failureOf(e);
    }
    const body = await res.text();
    return { status: res.status, url: res.url || request.url, header: (n) => res.headers.get(n), body };
  };
}
