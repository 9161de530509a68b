// The one cloud client, made at start from the build settings.
import { createClient, type SupabaseClient } from "@supabase/supabase-js";

import { hostInvoke } from "./bridge";
import { pageStore } from "./pageStorage";
import { hostCredentialStore, SessionStorageAdapter } from "./sessionStorageAdapter";

export interface CloudSettings {
  url: string;
  anonKey: string;
}

export function buildCloudSettings(): CloudSettings {
  return {
    url: import.meta.env.KITHRA_SUPABASE_URL,
    anonKey: import.meta.env.KITHRA_SUPABASE_ANON_KEY,
  };
}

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
    client = makeCloudClient(buildCloudSettings(), storage);
  }
  return client;
}
