// The transport inside the desktop app: the page cannot reach another origin, so the host sends
// each request, to the one server the user connected and nowhere else.
import type { Invoke } from "../bridge";
import { DavError, type DavFault } from "./davError";
import type { DavTransport } from "./davTransport";

interface HostReply {
  status: number;
  url: string;
  etag: string | null;
  location: string | null;
  contentType: string | null;
  body: string;
}

const NAMED = new Set<DavFault>(["notfound", "certificate", "network"]);

/** The host's refusal or failure text as a fault. */
function faultOf(e: unknown): DavError {
  const text = typeof e === "string" ? e : e instanceof Error ? e.message : "";
  if (NAMED.has(text as DavFault)) return new DavError(text as DavFault);
  return new DavError(/plain http/.test(text) ? "insecure" : "server");
}

/** Tells the host which server the requests that follow may reach. */
export async function connectRelay(invoke: Invoke, server: URL): Promise<void> {
  try {
    await invoke("plugin:carddav|connect", { server: server.href });
  } catch (e) {
    throw faultOf(e);
  }
}

export function hostTransport(invoke: Invoke): DavTransport {
  return async (request) => {
    let reply: HostReply;
    try {
      reply = (await invoke("plugin:carddav|request", {
        method: request.method,
        url: request.url,
        headers: request.headers,
        ...(request.body === undefined ? {} : { body: request.body }),
      })) as HostReply;
    } catch (e) {
      throw faultOf(e);
    }
    const headers: Record<string, string | null> = {
      etag: reply.etag,
      location: reply.location,
      "content-type": reply.contentType,
    };
    return { status: reply.status, url: reply.url, header: (n) => headers[n.toLowerCase()] ?? null, body: reply.body };
  };
}

/**
 * Why a server the page's own request got no answer from did not answer, asked of the host with
 * one GET of `url`: "certificate" when its certificate is refused, "unreachable" when nothing is
 * there, null when it answers after all (or the host cannot say).
 */
export async function reachServer(invoke: Invoke, url: string): Promise<"certificate" | "unreachable" | null> {
  try {
    await invoke("plugin:carddav|reach", { url });
    return null;
  } catch (e) {
    const { fault } = faultOf(e);
    if (fault === "certificate") return "certificate";
    return fault === "notfound" || fault === "network" ? "unreachable" : null;
  }
}
