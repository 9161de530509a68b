// The page's own persistent storage (language, device id, and in a browser the cloud session).
import type { ProtectedStore } from "./sessionStorageAdapter";

/** The page's local storage, or null where there is none or it may not be used. */
export function safeLocalStorage(): Storage | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

/**
 * Outside the host a page has no protected store; its origin's own storage is where a web page
 * keeps a session, so a reload stays signed in and signing out forgets it. Null without one.
 */
export function pageStore(storage: Storage | null = safeLocalStorage()): ProtectedStore | null {
  if (!storage) return null;
  return {
    get: async (key) => storage.getItem(key),
    set: async (key, value) => storage.setItem(key, value),
    remove: async (key) => storage.removeItem(key),
  };
}
