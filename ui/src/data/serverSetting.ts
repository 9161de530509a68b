// The cloud server this device uses: the build's, unless the user chose a server of their own
// on the desktop. Kept in the page's storage, which is this device's.
import { safeLocalStorage } from "./pageStorage";

export interface CloudSettings {
  url: string;
  anonKey: string;
}

export const SERVER_STORAGE_KEY = "kithra_server";
/** Set for the one start after the server changed: the sign-in screen opens again. */
export const REOPEN_SIGNIN_KEY = "kithra_server_changed";

export function buildCloudSettings(): CloudSettings {
  return {
    url: import.meta.env.KITHRA_SUPABASE_URL,
    anonKey: import.meta.env.KITHRA_SUPABASE_ANON_KEY,
  };
}

/** The server the user chose, or null for the build's (also when what is stored is unreadable). */
export function chosenServer(storage: Storage | null = safeLocalStorage()): CloudSettings | null {
  try {
    const v = JSON.parse(storage?.getItem(SERVER_STORAGE_KEY) ?? "null") as Partial<CloudSettings> | null;
    return v && typeof v.url === "string" && typeof v.anonKey === "string" ? { url: v.url, anonKey: v.anonKey } : null;
  } catch {
    return null;
  }
}

/** Keeps `choice` (null: back to the build's server) and marks the next start to reopen sign-in. */
export function keepServer(choice: CloudSettings | null, storage: Storage | null = safeLocalStorage()): void {
  if (!storage) throw new Error("this device has no storage for the choice of server");
  if (choice) storage.setItem(SERVER_STORAGE_KEY, JSON.stringify(choice));
  else storage.removeItem(SERVER_STORAGE_KEY);
  storage.setItem(REOPEN_SIGNIN_KEY, "1");
}

/** Whether this start follows a change of server (asked once: the mark goes). */
export function takeServerChanged(storage: Storage | null = safeLocalStorage()): boolean {
  const marked = storage?.getItem(REOPEN_SIGNIN_KEY) === "1";
  if (marked) storage?.removeItem(REOPEN_SIGNIN_KEY);
  return marked;
}

/** Where a server waits for its check, across the start that lets the page reach it. */
export const CHECK_STORAGE_KEY = "kithra_server_check";

/**
 * The address of the page that talks to `chosen` (null: the build's server) and may also reach
 * `checking`, a server about to be checked. The page names their origins in its query (`server`,
 * `check`), and the desktop host lets the page's connections reach an origin only when the page
 * names it.
 */
export function pageUrlFor(href: string, chosen: CloudSettings | null, checking: CloudSettings | null = null): string {
  const page = new URL(href);
  for (const [name, server] of [
    ["server", chosen],
    ["check", checking],
  ] as const) {
    if (server) page.searchParams.set(name, new URL(server.url).origin);
    else page.searchParams.delete(name);
  }
  return page.href;
}

/** The server waiting for its check, or null. */
export function serverToCheck(storage: Storage | null = safeLocalStorage()): CloudSettings | null {
  try {
    const v = JSON.parse(storage?.getItem(CHECK_STORAGE_KEY) ?? "null") as Partial<CloudSettings> | null;
    return v && typeof v.url === "string" && typeof v.anonKey === "string" ? { url: v.url, anonKey: v.anonKey } : null;
  } catch {
    return null;
  }
}

/** Puts `candidate` up for its check (null: none any more); the sign-in screen opens again for it. */
export function setServerToCheck(candidate: CloudSettings | null, storage: Storage | null = safeLocalStorage()): void {
  if (!storage) throw new Error("this device has no storage for the choice of server");
  if (candidate) {
    storage.setItem(CHECK_STORAGE_KEY, JSON.stringify(candidate));
    storage.setItem(REOPEN_SIGNIN_KEY, "1");
  } else storage.removeItem(CHECK_STORAGE_KEY);
}
