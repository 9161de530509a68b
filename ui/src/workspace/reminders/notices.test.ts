import { expect, test } from "vitest";

import { translate } from "../../i18n";
import { newContactRecord } from "../../data/records";
import type { DueContact } from "./dueRules";
import { notices } from "./notices";

const t = (key: Parameters<typeof translate>[1], values?: Record<string, string | number>) =>
  translate("en", key, values);

const due = (id: string, name: string | null, days: number, neverContacted = false): DueContact => ({
  contact: newContactRecord({ id, user_id: "u", name: name }),
  days,
  neverContacted,
  period: "p",
});

test.each<[string, DueContact[], { title: string; body: string; contactId: string }[]]>([
  ["none due: nothing", [], []],
  [
    "one due",
    [due("a", "Ana Li", 21)],
    [{ title: "Time to catch up with Ana Li", body: "21 days since you were last in touch.", contactId: "a" }],
  ],
  [
    "never contacted",
    [due("a", "Ana Li", 9, true)],
    [{ title: "Time to catch up with Ana Li", body: "Added 9 days ago and not contacted yet.", contactId: "a" }],
  ],
  [
    "a contact without a name",
    [due("a", null, 9)],
    [{ title: "Time to catch up with Unnamed", body: "9 days since you were last in touch.", contactId: "a" }],
  ],
  [
    "many due: one notification for all, opening the longest overdue",
    [due("a", "Ana", 30), due("b", "Ben", 20), due("c", "Chen", 15), due("d", "Dee", 14), due("e", "Eli", 14)],
    [{ title: "5 people to catch up with", body: "Ana, Ben, Chen and 2 more", contactId: "a" }],
  ],
])("%s", (_, list, expected) => {
  expect(notices(list, t).map(({ title, body, contactId }) => ({ title, body, contactId }))).toEqual(expected);
});

test("three are still shown one by one", () => {
  expect(notices([due("a", "A", 1), due("b", "B", 1), due("c", "C", 1)], t)).toHaveLength(3);
});

test.each<[lang: Parameters<typeof translate>[0], days: number, neverContacted: boolean, body: string]>([
  ["en", 1, false, "1 day since you were last in touch."],
  ["en", 1, true, "Added 1 day ago and not contacted yet."],
  ["ru", 2, false, "2 дня с последнего контакта."],
  ["ru", 25, true, "Добавлен 25 дней назад, контакта ещё не было."],
  ["de", 1, true, "Vor 1 Tag hinzugefügt, noch nicht kontaktiert."],
  ["zh", 1, false, "距上次联系已 1 天。"],
])("a notification in %s after %i days (never contacted: %s) reads %j", (lang, days, neverContacted, body) => {
  const inLang = (key: Parameters<typeof translate>[1], values?: Record<string, string | number>) =>
    translate(lang, key, values);
  expect(notices([due("a", "Ana", days, neverContacted)], inLang)[0]!.body).toBe(body);
});
