import { expect, test } from "vitest";
import { choosePlurals, placeholderNames, translate } from "./catalogue";
import { formatDay, formatNumber, pluralCategory } from "./format";
import type { Lang } from "./langs";

test.each<[lang: Lang, n: number, expected: string]>([
  ["en", 10000, "10,000"],
  ["de", 10000, "10.000"],
  ["fr", 10000, "10\u202f000"],
  ["ru", 10000, "10\u00a0000"],
  ["zh", 10000, "10,000"],
  ["ja", 1234.56, "1,234.6"],
  ["es", 1000, "1000"],
  ["pt", 42, "42"],
])("%s writes %d as %j", (lang, n, expected) => {
  expect(formatNumber(lang, n)).toBe(expected);
});

test.each<[lang: Lang, n: number, expected: string]>([
  ["en", 1, "one"],
  ["en", 2, "other"],
  ["ru", 1, "one"],
  ["ru", 3, "few"],
  ["ru", 5, "many"],
  ["ru", 21, "one"],
  ["fr", 0, "one"],
  ["fr", 1000000, "many"],
  ["ja", 1, "other"],
  ["zh-TW", 1, "other"],
])("%s: %d is %s", (lang, n, expected) => {
  expect(pluralCategory(lang, n)).toBe(expected);
});

const DAYS = "{n, plural, =0 {today} one {# day ago} few {# days (few)} other {# days ago}}";

test.each<[lang: Lang, values: Record<string, string | number> | undefined, expected: string]>([
  ["en", { n: 0 }, "today"],
  ["en", { n: 1 }, "1 day ago"],
  ["en", { n: 1200 }, "1,200 days ago"],
  ["ru", { n: 3 }, "3 days (few)"],
  ["ru", { n: 5 }, "5 days ago"],
  ["ja", { n: 1 }, "1 days ago"],
  // A count given as text is still a count.
  ["en", { n: "1" }, "1 day ago"],
  // Without a count the text keeps its placeholder, as a plain one would.
  ["en", undefined, "{n} days ago"],
  ["en", { n: "many" }, "{n} days ago"],
])("%s plural with %j", (lang, values, expected) => {
  expect(choosePlurals(lang, DAYS, values)).toBe(expected);
});

test("plural branches may hold placeholders and other blocks, and text around them stays", () => {
  const text =
    "{name}: {n, plural, one {# contact in {place}} other {# contacts in {place}}} ({m, plural, one {# tag} other {# tags}})";
  expect(choosePlurals("en", text, { n: 2, m: 1 })).toBe("{name}: 2 contacts in {place} (1 tag)");
  expect(placeholderNames(text)).toEqual(["m", "n", "name", "place"]);
  // Braces that are no plural block are left alone.
  expect(choosePlurals("en", "{a, plural, } {b}", { a: 1 })).toBe("{a, plural, } {b}");
  expect(choosePlurals("en", "{n, plural, one {x}", { n: 1 })).toBe("{n, plural, one {x}");
});

test("translate writes numbers the language's way in placeholders", () => {
  expect(translate("de", "contacts.total", { n: 12000 })).toBe("12.000 Kontakte");
  expect(translate("zh", "contacts.total", { n: 12 })).toBe("共 12 位");
});

test.each<[lang: Lang, value: string, expected: string]>([
  ["en", "2026-03-14", "Mar 14, 2026"],
  ["de", "2026-03-14", "14.03.2026"],
  ["zh", "2026-03-14", "2026年3月14日"],
  ["ja", "2026-03-14", "2026/03/14"],
  ["fr", "2026-03-14", "14 mars 2026"],
  // Not a date: shown as it was typed.
  ["en", "March, some year", "March, some year"],
])("%s writes the day %s as %j", (lang, value, expected) => {
  expect(formatDay(lang, value)).toBe(expected);
});
