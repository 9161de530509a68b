import { expect, test } from "vitest";

import {
  avatarColour,
  fieldSave,
  frequencyChoices,
  guessChanges,
  guessOffered,
  isIsoDate,
  lastContactText,
  nameSave,
  reminderView,
  toggledReminder,
} from "./panelRules";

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
  expect(lastContactText(days)).toEqual({ text, warn });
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
  expect(guessChanges(contact, answer)).toEqual(changes);
});

test("small rules: the guess button, the avatar colour, dates a date field can hold", () => {
  expect(guessOffered({ industry: "科技", resource_tags: "投资" })).toBe(false);
  expect(guessOffered({ industry: "科技", resource_tags: "" })).toBe(true);
  expect(avatarColour({ category_id: "t1" }, { t1: "#ff0000" })).toBe("#ff0000");
  expect(avatarColour({ category_id: "gone" }, { t1: "#ff0000" })).toBe("#c9953a");
  expect(avatarColour({ category_id: null }, {})).toBe("#c9953a");
  expect([isIsoDate("1990-05-01"), isIsoDate(null), isIsoDate("5月1日"), isIsoDate("1990-5-1")]).toEqual([
    true,
    true,
    false,
    false,
  ]);
});
