// Where the terms and privacy links lead: build settings, defaulting to the pages shipped with
// the interface.
export function legalPageUrl(page: "terms" | "privacy"): string {
  const configured = page === "terms" ? import.meta.env.KITHRA_TERMS_URL : import.meta.env.KITHRA_PRIVACY_URL;
  return configured || new URL(`/${page}.html`, window.location.href).toString();
}
