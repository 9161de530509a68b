// The built-in answers in every language: each language has every phrase, and answers written
// in it hold none of another language's words.
import { describe, expect, it } from "vitest";
import { classify, greeting, summary, weekly } from "../functions/ai-assist/builtin.ts";
import { PHRASES, phrase, type AssistLang } from "../functions/ai-assist/phrases/index.ts";
import { TERMS, termIn } from "../functions/ai-assist/terms.ts";
import { INDUSTRY_RULES } from "../functions/ai-assist/builtin.ts";
import { parseRequest } from "../functions/ai-assist/assist.ts";

const TODAY = "2026-03-10";
const ago = (days: number) => new Date(Date.parse(`${TODAY}T12:00:00.000Z`) - days * 86_400_000).toISOString();
const LANGS = Object.keys(PHRASES) as AssistLang[];
const placeholders = (text: string) => [...text.matchAll(/\{(\w+)\}/g)].map((m) => m[1]).sort();
const KEYS = Object.keys(PHRASES.zh).sort();

// What a language's answers must not hold: Han characters outside Chinese and Japanese, Latin
// letters in Chinese, Japanese, Korean and Russian (names and companies here are neither), once
// the words those languages write in Latin letters themselves ("TA", "IT") are taken out.
const own = (text: string) => text.replace(/\b(TA|IT)\b/g, "");
const FOREIGN: Record<AssistLang, RegExp> = {
  zh: /[A-Za-z]/,
  "zh-TW": /[A-Za-z]/,
  ja: /[A-Za-z]/,
  ko: /[A-Za-z\u3040-\u30ff]/,
  en: /[\u3000-\u9fff\uac00-\ud7af\u0400-\u04ff]/,
  es: /[\u3000-\u9fff\uac00-\ud7af\u0400-\u04ff]/,
  fr: /[\u3000-\u9fff\uac00-\ud7af\u0400-\u04ff]/,
  de: /[\u3000-\u9fff\uac00-\ud7af\u0400-\u04ff]/,
  pt: /[\u3000-\u9fff\uac00-\ud7af\u0400-\u04ff]/,
  ru: /[A-Za-z\u3000-\u9fff\uac00-\ud7af]/,
};

describe.each(LANGS)("%s", (lang) => {
  it("has every phrase, with the same places to fill, and count forms only of its phrases", () => {
    const table: Record<string, string> = PHRASES[lang];
    const own = Object.keys(table).filter((k) => !/\.(zero|one|two|few|many)$/.test(k));
    expect(own.sort()).toEqual(KEYS);
    for (const [key, text] of Object.entries(table)) {
      const base = key.replace(/\.(zero|one|two|few|many)$/, "");
      expect(placeholders(text), key).toEqual(placeholders(PHRASES.zh[base as keyof typeof PHRASES.zh]));
    }
  });

  it("writes every answer in the language, about the person, with nothing left unfilled", () => {
    // Neutral names: digits and symbols only, so the check sees the answer's own words.
    const person = {
      name: "№7",
      company: "#1",
      role: "@2",
      city: "3",
      notes: "4",
      preferences: "5",
      strength: 80,
      last_contact_at: ago(1),
      birthday: "1990-03-11",
    };
    const picks = weekly(
      [person, { ...person, name: "№8", last_contact_at: ago(40), birthday: null }],
      TODAY,
      lang,
    ).picks;
    const about = [
      summary(person, TODAY, lang).text,
      summary({ ...person, last_contact_at: ago(120), birthday: null, preferences: null }, TODAY, lang).text,
      greeting(person, TODAY, lang).text,
      greeting({ ...person, last_contact_at: null, preferences: null }, TODAY, lang).text,
      ...picks.map((p) => p.opener),
    ];
    for (const text of [...about, ...picks.map((p) => p.reason)]) {
      expect(text).not.toMatch(/[{}]/);
      expect(own(text)).not.toMatch(FOREIGN[lang]);
    }
    for (const text of about) expect(text).toContain("№");
  });

  it("names every industry and tag in the language", () => {
    for (const term of TERMS) expect(own(termIn(lang, term)), term).not.toMatch(FOREIGN[lang]);
    const { industry, tags } = classify("某人", "Goldman Sachs", "VP", lang);
    expect(industry).toBe(termIn(lang, "金融"));
    expect(tags).toContain(termIn(lang, "管理层"));
  });
});

it("every industry and tag the rules name has a row of words", () => {
  const named = INDUSTRY_RULES.flatMap((r) => [r.industry, ...r.tags]);
  for (const term of named) expect(TERMS, term).toContain(term);
});

it.each<[AssistLang, number, string]>([
  ["en", 1, "Your last contact was 1 day ago."],
  ["en", 2, "Your last contact was 2 days ago."],
  ["ru", 1, "Последний контакт был 1 день назад."],
  ["ru", 3, "Последний контакт был 3 дня назад."],
  ["ru", 5, "Последний контакт был 5 дней назад."],
  ["ru", 21, "Последний контакт был 21 день назад."],
  ["zh", 1, "上次联系是 1 天前。"],
])("%s counts %i days in its own form", (lang, days, text) => {
  expect(phrase(lang, "summary.daysAgo", { days }, days)).toBe(text);
});

it.each<[string, string]>([
  ["腾讯", "互联网"],
  ["字节跳动", "互联网"],
  ["阿里巴巴集团", "互联网"],
  ["Google LLC", "互联网"],
  ["Meta Platforms", "互联网"],
  ["Metallwerk Nord", ""],
  ["Amazon Web Services", "互联网"],
  ["Goldman Sachs", "金融"],
  ["蚂蚁集团", "金融"],
  ["Starbucks", "消费零售"],
  ["麦肯锡", "咨询"],
  ["EY", "咨询"],
  ["Toyota Motor", "制造业"],
  ["Shell plc", "能源"],
])("a well-known company, %s, is placed in %j", (company, industry) => {
  expect(classify("某人", company, undefined).industry).toBe(industry);
});

it.each([
  [{ lang: "en" }, "en"],
  [{ lang: "xx" }, "zh"],
  [{}, "zh"],
  [{ lang: 3 }, "zh"],
])("a request for %j is answered in %s", (extra, lang) => {
  expect(parseRequest({ task: "summary", contact: {}, ...extra }, TODAY).lang).toBe(lang);
});

it.each<[AssistLang, string, string]>([
  ["es", "", "¡Me encantó charlar"],
  ["en", "", "It was great talking"],
  ["en", "anna", "anna, it was great talking"],
  ["zh", "anna", "anna，前几天聊得很开心"],
])("%s: a greeting for %j starts %j", (lang, name, start) => {
  expect(greeting({ name, last_contact_at: ago(3) }, TODAY, lang).text.startsWith(start)).toBe(true);
});
