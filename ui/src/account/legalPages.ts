// Where the terms and privacy links lead: build settings, defaulting to the pages shipped with
// the interface, opened in the reader's language.
import type { Lang } from "../i18n";

export function legalPageUrl(page: "terms" | "privacy", lang: Lang): string {
  const configured = page === "terms" ? import.meta.env.KITHRA_TERMS_URL : import.meta.env.KITHRA_PRIVACY_URL;
  if (configured) return configured;
  const url = new URL(`/${page}.html`, window.location.href);
  url.searchParams.set("lang", lang);
  return url.toString();
}
