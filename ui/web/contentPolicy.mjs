// The Content-Security-Policy of Kithra's pages. The build writes it into the entry page as a meta
// tag; every server of the pages (the desktop host, kithra-serve, serve.mjs) reads it back from
// there and sends it as a header as well, where it can also forbid framing.

/** The scheme of the desktop host's command channel, which the page calls with fetch. */
const IPC_SCHEME = "kithra-ipc:";

/**
 * The policy for an interface built to work on the cloud at `cloudUrl`: every script, worker, style
 * sheet, font and image from the app itself, connections only to the app, the host's command channel and
 * that cloud (its HTTP API and its realtime socket), and nothing else.
 */
export function contentSecurityPolicy(cloudUrl) {
  const cloud = new URL(cloudUrl);
  const realtime = new URL(cloud.origin);
  realtime.protocol = cloud.protocol === "https:" ? "wss:" : "ws:";
  return [
    "default-src 'none'",
    "script-src 'self'",
    // Large contact files are read in a worker, so that the window goes on answering meanwhile.
    "worker-src 'self'",
    "style-src 'self'",
    "font-src 'self'",
    "img-src 'self'",
    `connect-src 'self' ${IPC_SCHEME} ${cloud.origin} ${realtime.origin}`,
    "object-src 'none'",
    "base-uri 'none'",
  ].join("; ");
}

/** The header for pages built with `policy` (null: none): a meta tag cannot forbid framing. */
export function policyHeader(policy) {
  return [policy, "frame-ancestors 'none'"].filter(Boolean).join("; ");
}

const META = /<meta\s+http-equiv="Content-Security-Policy"\s+content="([^"]*)"\s*\/?>/i;

/** The policy an entry page carries in its meta tag, or null. */
export function pagePolicy(html) {
  const found = META.exec(html);
  return found ? found[1].replaceAll("&#39;", "'").replaceAll("&amp;", "&") : null;
}
