import { expect, test } from "vitest";

import {
  avatarColour,
  birthdaySave,
  fieldSave,
  frequencyChoices,
  guessChanges,
  guessOffered,
  lastContactText,
  nameSave,
  reminderView,
  toggledReminder,
} from "./panelRules";
import { translate, type Lang, type MessageKey, type MessageValues } from "../../i18n";

const textsIn = (lang: Lang) => (key: MessageKey, values?: MessageValues) => translate(lang, key, values);

test.each([
  ["unchanged", "Acme", "Acme", undefined],
  ["unchanged with spaces around", "Acme", "  Acme ", undefined],
  ["empty stays empty", null, "", undefined],
  ["only spaces into an empty field", null, "   ", undefined],
  ["cleared", "Acme", "", null],
  ["replaced by spaces only", "Acme", "   ", null],
  ["stripped", null, "  Beta  ", "Beta"],
  ["changed", "Acme", "Beta", "Beta"],
] as const)("a field %s saves %j", (_, stored, typed, saved) => {
  expect(fieldSave(stored, typed)).toBe(saved);
});

test.each([
  ["Ann", "", undefined],
  ["Ann", "   ", undefined],
  ["Ann", " Ann ", undefined],
  ["Ann", " Anna ", "Anna"],
  ["", "Bo", "Bo"],
] as const)("the name %j left as %j saves %j", (stored, typed, saved) => {
  expect(nameSave(stored, typed)).toBe(saved);
});

test.each([
  [-1, "无记录", false],
  [-5, "无记录", false],
  [0, "今天", false],
  [89, "89 天前", false],
  [90, "90 天前", true],
])("%i days since the last contact read %s", (days, text, warn) => {
  expect(lastContactText(days, textsIn("zh"))).toEqual({ text, warn });
});

test.each<[lang: Lang, days: number, text: string]>([
  ["en", -1, "Never"],
  ["en", 0, "Today"],
  ["en", 1, "1 day ago"],
  ["en", 1200, "1,200 days ago"],
  ["ru", 2, "2 дня назад"],
  ["ru", 11, "11 дней назад"],
  ["ru", 21, "21 день назад"],
  ["fr", 1, "il y a 1 jour"],
  ["de", 3, "vor 3 Tagen"],
  ["ja", 5, "5 日前"],
])("in %s, %i days since the last contact read %s", (lang, days, text) => {
  expect(lastContactText(days, textsIn(lang)).text).toBe(text);
});

test("the reminder: off without one, on at 30 by default, off again with its frequency; odd frequencies kept", () => {
  expect(reminderView(null)).toEqual({ on: false, frequency: 30 });
  expect(toggledReminder(reminderView(null))).toEqual({ frequency_days: 30, enabled: 1 });
  expect(toggledReminder(reminderView({ frequency_days: 14, enabled: 1 }))).toEqual({ frequency_days: 14, enabled: 0 });
  expect(reminderView({ frequency_days: 0, enabled: 1 })).toEqual({ on: true, frequency: 30 });
  expect(frequencyChoices(30)).toEqual([7, 14, 30, 60, 90]);
  expect(frequencyChoices(45)).toEqual([7, 14, 30, 45, 60, 90]);
});

test.each([
  [
    "fills both when both are empty",
    { industry: null, resource_tags: null },
    { industry: "科技", tags: ["投资", "AI"] },
    { industry: "科技", resource_tags: "投资、AI" },
  ],
  [
    "keeps an industry already there",
    { industry: "金融", resource_tags: null },
    { industry: "科技", tags: ["投资"] },
    { resource_tags: "投资" },
  ],
  ["changes nothing with an empty answer", { industry: null, resource_tags: null }, { industry: "", tags: [] }, null],
  ["ignores a malformed answer", { industry: null, resource_tags: null }, { industry: 3, tags: "x" }, null],
])("a guess %s", (_, contact, answer, changes) => {
  expect(guessChanges(contact, answer, "、")).toEqual(changes);
});

test("a guess lists its tags as the reader's language does", () => {
  const answer = { industry: "Tech", tags: ["invest", "AI"] };
  expect(guessChanges({ industry: null, resource_tags: null }, answer, textsIn("en")("remind.list.sep"))).toEqual({
    industry: "Tech",
    resource_tags: "invest, AI",
  });
});

test.each([
  ["an ISO date is kept", null, "1990-05-01", "1990-05-01"],
  ["a short year-first date is made ISO", null, " 1990-5-1 ", "1990-05-01"],
  ["slashes and dots too", null, "1990/05/01", "1990-05-01"],
  ["written with 年月日", null, "1990年5月1日", "1990-05-01"],
  ["the same date in another form changes nothing", "1990-05-01", "1990/5/1", undefined],
  ["a day that does not exist is kept as typed", null, "1990-02-30", "1990-02-30"],
  ["a lunar date is kept as typed", null, "五月初一", "五月初一"],
  ["cleared", "1990-05-01", "", null],
  ["left empty", null, "", undefined],
] as const)("the birthday field: %s", (_, stored, typed, saved) => {
  expect(birthdaySave(stored, typed)).toBe(saved);
});

test("small rules: the guess button, the avatar colour", () => {
  expect(guessOffered({ industry: "科技", resource_tags: "投资" })).toBe(false);
  expect(guessOffered({ industry: "科技", resource_tags: "" })).toBe(true);
  expect(avatarColour({ category_id: "t1" }, { t1: "#ff0000" })).toBe("#ff0000");
  expect(avatarColour({ category_id: "gone" }, { t1: "#ff0000" })).toBe("#c9953a");
  expect(avatarColour({ category_id: null }, {})).toBe("#c9953a");
});
