// Numbers, counts, plural forms and dates in a language, by the platform's Intl. One place, so
// every view writes "1,000", "1.000" or "1 000" the way its reader does.
import type { Lang } from "./langs";

/** The locale Intl is asked for: the region matters for Chinese script and nothing else here. */
export function localeOf(lang: Lang): string {
  if (lang === "zh") return "zh-CN";
  return lang;
}

// Intl objects are costly to make and cheap to use: one of each kind per language.
const numbers = new Map<Lang, Intl.NumberFormat>();
const plurals = new Map<Lang, Intl.PluralRules>();
const days = new Map<Lang, Intl.DateTimeFormat>();
const moments = new Map<Lang, Intl.DateTimeFormat>();

function cached<T>(map: Map<Lang, T>, lang: Lang, make: (locale: string) => T): T {
  let made = map.get(lang);
  if (!made) {
    made = make(localeOf(lang));
    map.set(lang, made);
  }
  return made;
}

/** A number as the language writes it: its digit grouping and decimal mark. */
export function formatNumber(lang: Lang, n: number): string {
  return cached(numbers, lang, (l) => new Intl.NumberFormat(l, { maximumFractionDigits: 1 })).format(n);
}

/** The plural category of a count in a language: "one", "few", "many", "other"… */
export function pluralCategory(lang: Lang, n: number): Intl.LDMLPluralRule {
  return cached(plurals, lang, (l) => new Intl.PluralRules(l)).select(n);
}

const ISO_DAY = /^(\d{4})-(\d{2})-(\d{2})$/;

/**
 * A calendar day ("2026-03-14", or a stored time) as the language writes a date; the text as it
 * was when it is no date (a birthday typed by hand, say).
 */
export function formatDay(lang: Lang, value: string): string {
  const day = ISO_DAY.exec(value);
  // A bare day is that day wherever the reader is: read and written in UTC.
  const at = day ? Date.UTC(Number(day[1]), Number(day[2]) - 1, Number(day[3])) : Date.parse(value);
  if (Number.isNaN(at)) return value;
  const format = day
    ? cached(days, lang, (l) => new Intl.DateTimeFormat(l, { dateStyle: "medium", timeZone: "UTC" }))
    : cached(moments, lang, (l) => new Intl.DateTimeFormat(l, { dateStyle: "medium" }));
  return format.format(at);
}
