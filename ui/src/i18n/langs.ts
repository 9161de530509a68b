// The languages the interface speaks, in the order the switcher lists them, each named in itself.
export const LANGS = [
  { code: "zh", name: "简体中文" },
  { code: "zh-TW", name: "繁體中文" },
  { code: "en", name: "English" },
  { code: "ja", name: "日本語" },
  { code: "ko", name: "한국어" },
  { code: "es", name: "Español" },
  { code: "fr", name: "Français" },
  { code: "de", name: "Deutsch" },
  { code: "pt", name: "Português" },
  { code: "ru", name: "Русский" },
] as const;

export type Lang = (typeof LANGS)[number]["code"];

/** Simplified Chinese is in effect until the start-up choice has been made. */
export const DEFAULT_LANG: Lang = "zh";

const CODES: ReadonlySet<string> = new Set(LANGS.map((l) => l.code));

export function isLang(value: unknown): value is Lang {
  return typeof value === "string" && CODES.has(value);
}
