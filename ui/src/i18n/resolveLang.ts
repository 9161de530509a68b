import { isLang, type Lang } from "./langs";

// Languages picked from a system tag by its first two letters; Chinese has rules of its own.
const BY_PREFIX: ReadonlySet<string> = new Set(["en", "ja", "ko", "es", "fr", "de", "pt", "ru"]);

/** The language for a system language tag such as "zh-CN"; English when there is none. */
export function systemLang(tag: string | undefined): Lang {
  const lower = (tag || "en").toLowerCase();
  if (lower.startsWith("zh")) return /tw|hk|hant/.test(lower) ? "zh-TW" : "zh";
  const prefix = lower.slice(0, 2);
  return isLang(prefix) && BY_PREFIX.has(prefix) ? prefix : "en";
}

/**
 * The start-up language: the stored choice when it is one of ours, otherwise what the system's
 * preferred language (the first of its list) calls for. Anything else in storage is ignored:
 * only the switcher writes it, so it is a leftover, not a choice.
 */
export function resolveLang(stored: string | null | undefined, systemLanguages: readonly string[]): Lang {
  if (isLang(stored)) return stored;
  return systemLang(systemLanguages[0]);
}
