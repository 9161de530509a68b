import { describe, expect, test } from "vitest";

import { translate } from "../../i18n";
import { newContactRecord } from "../../data/records";
import type { DueContact } from "./dueRules";
import { fitBytes, hostNotice, notices, type HostNotice } from "./notices";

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

// What the host's `plugin:notification|show` refuses (host/core/notifications): texts over their
// byte limit or holding a control character (a line break included, in the title).
const bytes = (s: string) => new TextEncoder().encode(s).length;
function hostRefuses(n: HostNotice): string | null {
  const id = /^[A-Za-z0-9._-]{1,64}$/;
  if (!id.test(n.tag)) return "tag";
  if (n.contactId !== undefined && !id.test(n.contactId)) return "contactId";
  for (const [name, max] of [
    ["title", 256],
    ["body", 1024],
    ["actionLabel", 256],
  ] as const) {
    const text = n[name];
    if (bytes(text) > max) return `${name} is longer than ${max} bytes`;
    // eslint-disable-next-line no-control-regex
    if (/[\u0000-\u001f\u007f]/.test(text)) return `${name} holds control characters`;
    if (/[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/.test(text))
      return `${name} is not UTF-8`;
  }
  if (n.title === "") return "empty title";
  return null;
}

const LONG = "长".repeat(10_000);
const FAMILY = "👨‍👩‍👧";

describe("what goes to the host", () => {
  test.each<[string, DueContact[], string[]]>([
    ["a 10,000-character name", [due("a", LONG, 21)], [`Time to catch up with ${"长".repeat(39)}…`]],
    ["a name with line breaks", [due("a", "Ana\nLi\r\nChen\u2028Jr", 21)], ["Time to catch up with Ana Li Chen Jr"]],
    ["a name of only line breaks", [due("a", "\n\r\n", 21)], ["Time to catch up with Unnamed"]],
    ["a name with a tab and an escape", [due("a", "Ana\tLi\u001b[31m", 21)], ["Time to catch up with Ana Li [31m"]],
    ["a lone surrogate", [due("a", "Ana\ud800Li", 21)], ["Time to catch up with Ana\ufffdLi"]],
    [
      "a long name of emoji families is cut between them",
      [due("a", FAMILY.repeat(60), 21)],
      // 40 of them are still far more than the host takes: the title is cut between two of them.
      [`Time to catch up with ${FAMILY.repeat(12)}…`],
    ],
    [
      "three long names with line breaks",
      [due("a", `A\n${LONG}`, 30), due("b", `B\n${LONG}`, 20), due("c", `C\n${LONG}`, 10)],
      [
        `Time to catch up with A ${"长".repeat(37)}…`,
        `Time to catch up with B ${"长".repeat(37)}…`,
        `Time to catch up with C ${"长".repeat(37)}…`,
      ],
    ],
  ])("%s: every notice is one the host takes", (_, list, titles) => {
    const sent = notices(list, t).map((n) => hostNotice(n, "Open"));
    expect(sent.map((n) => n.title)).toEqual(titles);
    for (const n of sent) expect(hostRefuses(n)).toBeNull();
  });

  test("many long names in one notification fit the host's limits", () => {
    const list = ["a", "b", "c", "d"].map((id) => due(id, `${id}\n${LONG}`, 30));
    const [sent] = notices(list, t).map((n) => hostNotice(n, "Open"));
    expect(hostRefuses(sent!)).toBeNull();
    expect(sent!.body).toBe(`a ${"长".repeat(37)}…, b ${"长".repeat(37)}…, c ${"长".repeat(37)}… and 1 more`);
  });

  test.each<[string, number, string]>([
    ["short", 10, "short"],
    ["exactly ten", 11, "exactly ten"],
    ["长长长长", 9, "长长…"],
    [`a${FAMILY}${FAMILY}`, 24, `a${FAMILY}…`],
    ["abcdef", 3, "…"],
  ])("%j in %i bytes is %j", (text, max, fitted) => {
    expect(fitBytes(text, max)).toBe(fitted);
    expect(bytes(fitBytes(text, max))).toBeLessThanOrEqual(max);
  });

  test("a contact id the host would refuse is left out; its tag stays an id the host takes", () => {
    const bad = due("not an id/../x", "Ana", 21);
    const [sent] = notices([bad], t).map((n) => hostNotice(n, "Open"));
    expect(sent!.contactId).toBeUndefined();
    expect(sent!.tag).toMatch(/^due-[0-9a-f]{8}$/);
    expect(hostRefuses(sent!)).toBeNull();
    const [ok] = notices([due("3f2c-9a", "Ana", 21)], t).map((n) => hostNotice(n, "Open"));
    expect(ok).toMatchObject({ tag: "due-3f2c-9a", contactId: "3f2c-9a" });
  });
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
