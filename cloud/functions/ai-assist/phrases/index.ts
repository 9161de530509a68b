// The built-in answers' words in each language the interface speaks. A request names its
// language; one the assistant does not know gets Simplified Chinese, as before languages existed.
import { de } from "./de.ts";
import { en } from "./en.ts";
import { es } from "./es.ts";
import { fr } from "./fr.ts";
import { ja } from "./ja.ts";
import { ko } from "./ko.ts";
import { pt } from "./pt.ts";
import { ru } from "./ru.ts";
import type { PhraseKey, Phrases } from "./types.ts";
import { zh } from "./zh.ts";
import { zhTW } from "./zh-TW.ts";

export type { PhraseKey, Phrases };

export const PHRASES = { zh, "zh-TW": zhTW, en, ja, ko, es, fr, de, pt, ru } as const satisfies Record<string, Phrases>;

export type AssistLang = keyof typeof PHRASES;

export function isAssistLang(value: unknown): value is AssistLang {
  return typeof value === "string" && Object.hasOwn(PHRASES, value);
}

/** A language's name for the model's instructions, in the instructions' own language. */
export const LANGUAGE_NAMES: Readonly<Record<AssistLang, string>> = {
  zh: "简体中文",
  "zh-TW": "繁体中文（台湾用语）",
  en: "英语",
  ja: "日语",
  ko: "韩语",
  es: "西班牙语",
  fr: "法语",
  de: "德语",
  pt: "葡萄牙语",
  ru: "俄语",
};

const plurals = new Map<AssistLang, Intl.PluralRules>();

function pluralOf(lang: AssistLang, n: number): string {
  let rules = plurals.get(lang);
  if (!rules) plurals.set(lang, (rules = new Intl.PluralRules(lang)));
  return rules.select(n);
}

/**
 * The phrase `key` in `lang` with its "{name}" places filled; with a count, the count's own form
 * when the language has one ("summary.daysAgo.one").
 */
export function phrase(
  lang: AssistLang,
  key: PhraseKey,
  values: Readonly<Record<string, string | number>> = {},
  count?: number,
): string {
  const table: Phrases = PHRASES[lang];
  const counted = count === undefined ? undefined : table[`${key}.${pluralOf(lang, count)}`];
  let text = counted ?? table[key];
  for (const [name, value] of Object.entries(values)) text = text.split(`{${name}}`).join(String(value));
  return text;
}
