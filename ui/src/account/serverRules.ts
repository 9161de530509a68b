// Rules for choosing the cloud server: which addresses and keys are accepted, how the answers of
// a server are read, and how a failure is named.

export type ServerProblem =
  "address" | "insecure" | "key" | "unreachable" | "unreachableSecure" | "certificate" | "notKithra" | "wrongKey";

export interface ServerChoice {
  url: string;
  anonKey: string;
}

/**
 * This computer by the two names the desktop's content policy can admit for plain http:
 * localhost and 127.0.0.1.
 */
export function isLoopbackHost(hostname: string): boolean {
  const h = hostname.toLowerCase();
  return h === "localhost" || h === "127.0.0.1";
}

/**
 * The address as typed, made into the form the client uses (no trailing slash), or the problem:
 * https anywhere, http only to this computer; no user, query or fragment.
 */
export function serverAddress(text: string): { url: string } | { problem: ServerProblem } {
  const typed = text.trim();
  let u: URL;
  try {
    u = new URL(typed);
  } catch {
    return { problem: "address" };
  }
  if ((u.protocol !== "https:" && u.protocol !== "http:") || !u.hostname) return { problem: "address" };
  if (u.username || u.password || u.search || u.hash || typed.endsWith("?") || typed.endsWith("#")) {
    return { problem: "address" };
  }
  if (u.protocol === "http:" && !isLoopbackHost(u.hostname)) return { problem: "insecure" };
  return { url: `${u.origin}${u.pathname.replace(/\/+$/, "")}` };
}

/** A public key is a signed token of three base64url parts whose payload names the anon role. */
export function keyAccepted(text: string): boolean {
  const parts = text.trim().split(".");
  if (parts.length !== 3 || !parts.every((p) => /^[A-Za-z0-9_-]+$/.test(p))) return false;
  try {
    const body = parts[1] ?? "";
    const json = atob(
      body
        .replace(/-/g, "+")
        .replace(/_/g, "/")
        .padEnd(Math.ceil(body.length / 4) * 4, "="),
    );
    const payload = JSON.parse(json) as unknown;
    return typeof payload === "object" && payload !== null && (payload as { role?: unknown }).role === "anon";
  } catch {
    return false;
  }
}

/**
 * What a request that got no answer at all says about the server at `url`. A web view tells a
 * refused certificate from a missing server only in some engines' messages; where it does not,
 * an https server that does not answer may be either, and is named so.
 */
export function unansweredProblem(e: unknown, url: string): ServerProblem {
  const msg = e instanceof Error ? e.message : String(e);
  if (/certificate|ssl|tls|trust/i.test(msg)) return "certificate";
  return url.startsWith("https:") ? "unreachableSecure" : "unreachable";
}

export interface Answer {
  status: number;
  json: unknown;
}

/**
 * Reads the answers to the health request and the auth settings request, both made with the key:
 * a Kithra server answers both with JSON; one that refuses the key answers 401.
 */
export function answersProblem(health: Answer, settings: Answer): ServerProblem | null {
  if (health.status === 401 || settings.status === 401) return "wrongKey";
  const object = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
  if (health.status !== 200 || !object(health.json) || typeof health.json.name !== "string") return "notKithra";
  if (settings.status !== 200 || !object(settings.json) || !object(settings.json.external)) return "notKithra";
  return settings.json.external.email === true ? null : "notKithra";
}

/** Asks the server at `choice` whether it is a Kithra cloud that takes the key; null when it is. */
/** The host's word on a server that did not answer the page (see `reachServer`); absent in a browser. */
export type ReachServer = (url: string) => Promise<"certificate" | "unreachable" | null>;

export async function probeServer(
  choice: ServerChoice,
  fetchFn: typeof fetch = fetch,
  reach?: ReachServer,
): Promise<ServerProblem | null> {
  const ask = async (path: string): Promise<Answer> => {
    const res = await fetchFn(`${choice.url}/auth/v1/${path}`, { headers: { apikey: choice.anonKey } });
    let json: unknown = null;
    try {
      json = await res.json();
    } catch {
      json = null;
    }
    return { status: res.status, json };
  };
  let health: Answer;
  let settings: Answer;
  try {
    health = await ask("health");
    settings = await ask("settings");
  } catch (e) {
    // The web view does not say why; the host can.
    const why = reach ? await reach(`${choice.url}/auth/v1/health`).catch(() => null) : null;
    return why ?? unansweredProblem(e, choice.url);
  }
  return answersProblem(health, settings);
}

/** What the user typed, as a server to check, or what is wrong with it. */
export function typedServer(address: string, key: string): { choice: ServerChoice } | { problem: ServerProblem } {
  const parsed = serverAddress(address);
  if ("problem" in parsed) return parsed;
  if (!keyAccepted(key)) return { problem: "key" };
  return { choice: { url: parsed.url, anonKey: key.trim() } };
}

/** The whole check of what the user typed: the address, the key, then the server itself. */
export async function checkServer(
  address: string,
  key: string,
  fetchFn: typeof fetch = fetch,
): Promise<{ choice: ServerChoice } | { problem: ServerProblem }> {
  const typed = typedServer(address, key);
  if ("problem" in typed) return typed;
  const { choice } = typed;
  const problem = await probeServer(choice, fetchFn);
  return problem ? { problem } : { choice };
}

/** How the current server is named on the sign-in screen: its host, or null for the build's. */
export function serverLabel(chosen: ServerChoice | null): string | null {
  if (!chosen) return null;
  try {
    return new URL(chosen.url).host;
  } catch {
    return chosen.url;
  }
}
