/// <reference types="vite/client" />

interface ImportMetaEnv {
  /** The cloud project's address and public key, fixed at build time. */
  readonly KITHRA_SUPABASE_URL: string;
  readonly KITHRA_SUPABASE_ANON_KEY: string;
  /** Addresses of the terms and privacy pages; empty for the pages shipped with the interface. */
  readonly KITHRA_TERMS_URL: string;
  readonly KITHRA_PRIVACY_URL: string;
}

interface ImportMeta {
  readonly env: ImportMetaEnv;
}
