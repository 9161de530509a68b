import { readFileSync } from "node:fs";

import react from "@vitejs/plugin-react";
import type { Plugin } from "vite";
import { defineConfig } from "vitest/config";

import { contentSecurityPolicy } from "./web/contentPolicy.mjs";

// The cloud project's address and public key are build settings; unset, they name the local
// cloud of `make cloud` (its public development key is no secret: it grants the anonymous role).
const cloudDefaults = JSON.parse(
  readFileSync(new URL("../cloud/local-defaults.json", import.meta.url), "utf8"),
) as Record<string, string>;
const setting = (name: string) => process.env[name] || cloudDefaults[name] || "";
const buildSetting = (name: string) => JSON.stringify(setting(name));

// A wrong setting would only show as a page that cannot reach its cloud: refuse to build instead.
let cloudUrl: URL | null = null;
try {
  cloudUrl = new URL(setting("KITHRA_SUPABASE_URL"));
} catch {
  // reported below
}
if (!cloudUrl || !["http:", "https:"].includes(cloudUrl.protocol)) {
  throw new Error(
    `KITHRA_SUPABASE_URL must be the cloud project's http(s) address, not ${JSON.stringify(setting("KITHRA_SUPABASE_URL"))}`,
  );
}
if (!/^\S+$/.test(setting("KITHRA_SUPABASE_ANON_KEY"))) {
  throw new Error("KITHRA_SUPABASE_ANON_KEY must be the cloud project's public key, one word without spaces");
}

// The built entry page carries its policy, first thing in its head so that it covers everything
// after it. Not in development: the development server's own page scripts are inline.
const contentPolicy: Plugin = {
  name: "kithra-content-security-policy",
  apply: "build",
  transformIndexHtml: () => [
    {
      tag: "meta",
      attrs: { "http-equiv": "Content-Security-Policy", content: contentSecurityPolicy(cloudUrl.href) },
      injectTo: "head-prepend",
    },
  ],
};

export default defineConfig({
  plugins: [react(), contentPolicy],
  define: {
    "import.meta.env.KITHRA_SUPABASE_URL": buildSetting("KITHRA_SUPABASE_URL"),
    "import.meta.env.KITHRA_SUPABASE_ANON_KEY": buildSetting("KITHRA_SUPABASE_ANON_KEY"),
    // Unset, the terms and privacy links open the pages shipped with the interface.
    "import.meta.env.KITHRA_TERMS_URL": JSON.stringify(process.env.KITHRA_TERMS_URL ?? ""),
    "import.meta.env.KITHRA_PRIVACY_URL": JSON.stringify(process.env.KITHRA_PRIVACY_URL ?? ""),
  },
  build: {
    outDir: "dist",
    assetsDir: "assets",
    // Every font subset must stay a separate file so the browser fetches only the ones a page needs.
    assetsInlineLimit: (file) => (/\.woff2?$/.test(file) ? false : undefined),
  },
  test: {
    environment: "happy-dom",
    // Unit tests live beside what they test; tests/integration has a config of its own.
    include: ["src/**/*.test.{ts,tsx}", "web/**/*.test.mjs"],
    // A test that fails states what it waited for; the time limit only stops a hung one, so it
    // leaves room for a machine busy with other work (a walk over every screen takes seconds).
    testTimeout: 120_000,
  },
});
