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
