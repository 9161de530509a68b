// The one cloud client, made at start from the build settings or, on the desktop, the server
// the user chose.
import { createClient, type SupabaseClient } from "@supabase/supabase-js";

import { getLang } from "../i18n/store";
import { hostInvoke } from "./bridge";
import { isDesktopHost } from "./host";
import { pageStore } from "./pageStorage";
import { buildCloudSettings, chosenServer, keepServer, pageUrlFor, type CloudSettings } from "./serverSetting";
import { hostCredentialStore, SessionStorageAdapter } from "./sessionStorageAdapter";

export { buildCloudSettings, type CloudSettings };

/** The server this start talks to; the browser edition always keeps its build's. */
export function cloudSettings(): CloudSettings {
  return (isDesktopHost() && chosenServer()) || buildCloudSettings();
}

/** Requests name the interface's language, so that the server's mails are written in it. */
const fetchInLanguage: typeof fetch = (input, init) => {
  const headers = new Headers(init?.headers ?? (input instanceof Request ? input.headers : undefined));
  headers.set("Accept-Language", getLang());
  return fetch(input, { ...init, headers });
};

/** The name under which the session is kept in the protected store. */
export const SESSION_KEY = "kithra_auth_session";

export function makeCloudClient(settings: CloudSettings, storage: SessionStorageAdapter): SupabaseClient {
  return createClient<unknown>(settings.url, settings.anonKey, {
    auth: {
      storage,
      storageKey: SESSION_KEY,
      persistSession: true,
      autoRefreshToken: true,
      detectSessionInUrl: false,
    },
    global: { fetch: fetchInLanguage },
  });
}

let client: SupabaseClient | null = null;

/**
 * The interface's cloud client; inside the host its session lives in the system keyring, in a
 * browser in the page's own storage.
 */
export function cloudClient(): SupabaseClient {
  if (!client) {
    const invoke = hostInvoke();
    const storage = new SessionStorageAdapter(invoke ? hostCredentialStore(invoke) : pageStore());
    client = makeCloudClient(cloudSettings(), storage);
  }
  return client;
}

/**
 * Moves this device to another server (null: the build's): signs out of the current one first,
 * keeps the choice and starts the interface again on it. Local data stays where it is.
 */
export async function changeServer(
  choice: CloudSettings | null,
  open = (href: string) => location.replace(href),
): Promise<void> {
  await cloudClient()
    .auth.signOut({ scope: "local" })
    .catch(() => {});
  keepServer(choice);
  open(pageUrlFor(location.href, choice));
}
