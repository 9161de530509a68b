/// <reference types="vite/client" />

interface ImportMetaEnv {
  /** The cloud project's address and public key, fixed at build time. */
  readonly KITHRA_SUPABASE_URL: string;
  readonly KITHRA_SUPABASE_ANON_KEY: string;
}

interface ImportMeta {
  readonly env: ImportMetaEnv;
}
