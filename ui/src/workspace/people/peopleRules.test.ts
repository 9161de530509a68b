import { describe, expect, test } from "vitest";

import type { Contact } from "../../data/records";
import {
  clickHeader,
  clickRow,
  countLine,
  headerChecked,
  roleAndCompany,
  shownRows,
  strengthFill,
} from "./peopleRules";
import { translate, type Lang, type MessageKey, type MessageValues } from "../../i18n";

const zh = (key: MessageKey, values?: MessageValues) => translate("zh", key, values);

const person = (id: string, strength: number, over: Partial<Contact> = {}) =>
  ({
    id,
    strength,
    name: id,
    role: null,
    company: null,
    industry: null,
    city: null,
    resource_tags: null,
    ...over,
  }) as Contact;

const people = [
  person("A", 40, { role: "Engineer", company: "acme ltd", phone: "13800000000", notes: "golf" }),
  person("B", 80, { city: "上海", resource_tags: "投资 人脉" }),
  person("C", 40, { industry: "Finance", email: "c@x.io" }),
  person("D", 60),
  person("E", 40, { role: "", company: "" }),
];

describe("shown rows", () => {
  test.each([
    ["", ["B", "D", "A", "C", "E"]],
    ["   ", ["B", "D", "A", "C", "E"]],
    ["ACME", ["A"]],
    ["engineer acme", ["A"]],
    ["  finance ", ["C"]],
    ["上海", ["B"]],
    ["投资", ["B"]],
    ["13800000000", []],
    ["c@x.io", []],
    ["golf", []],
    // Joined values: an inner space can run from one field into the next.
    ["ltd 40", []],
    ["engineer  acme", []],
  ])("%j → %j", (search, ids) => expect(shownRows(people, search).map((c) => c.id)).toEqual(ids));

  test("an edit that keeps every place and strength keeps the order; one that changes a strength reorders", () => {
    const tagged = people.map((c) => ({ ...c, category_id: "t" }));
    expect(shownRows(people, "").map((c) => c.id)).toEqual(["B", "D", "A", "C", "E"]);
    const again = shownRows(tagged, "");
    expect(again.map((c) => c.id)).toEqual(["B", "D", "A", "C", "E"]);
    expect(again[0]).toBe(tagged[1]);
    const weaker = tagged.map((c) => (c.id === "B" ? { ...c, strength: 10 } : c));
    expect(shownRows(weaker, "").map((c) => c.id)).toEqual(["D", "A", "C", "E", "B"]);
    // Equal strengths in a new order (A and C trade places): their order follows.
    const swapped = [tagged[2]!, tagged[1]!, tagged[0]!, tagged[3]!, tagged[4]!];
    expect(shownRows(swapped, "").map((c) => c.id)).toEqual(["B", "D", "C", "A", "E"]);
  });

  test("a contact replaced by an edit is searched by its new values", () => {
    const edited = people.map((c) => (c.id === "D" ? { ...c, city: "Berlin" } : c));
    expect(shownRows(people, "berlin")).toEqual([]);
    expect(shownRows(edited, "berlin").map((c) => c.id)).toEqual(["D"]);
  });
});

describe("what a row and the header say", () => {
  test.each([
    [5, 5, "共 5 位联系人"],
    [0, 5, "0 / 5 位"],
    [2, 5, "2 / 5 位"],
    [0, 0, "共 0 位联系人"],
  ])("%i of %i shown → %s", (shown, all, line) => expect(countLine(shown, all, zh)).toBe(line));

  test.each<[lang: Lang, shown: number, all: number, line: string]>([
    ["en", 1, 1, "1 contact"],
    ["en", 10000, 10000, "10,000 contacts"],
    ["en", 1000, 10000, "1,000 of 10,000"],
    ["de", 2, 2, "2 Kontakte"],
    ["ru", 3, 3, "3 контакта"],
    ["ru", 5, 5, "5 контактов"],
    ["ja", 3, 5, "3 / 5 件"],
  ])("in %s, %i of %i shown → %s", (lang, shown, all, line) =>
    expect(countLine(shown, all, (key, values) => translate(lang, key, values))).toBe(line),
  );

  test.each([
    [{ role: "Engineer", company: "Acme" }, "Engineer · Acme"],
    [{ role: null, company: "Acme" }, "Acme"],
    [{ role: "CTO", company: "" }, "CTO"],
    [{ role: "", company: null }, "—"],
  ])("%j → %s", (c, text) => expect(roleAndCompany(c)).toBe(text));

  test.each([
    [0, 4],
    [3, 4],
    [4, 4],
    [5, 5],
    [100, 100],
  ])("strength %i fills %i%%", (s, fill) => expect(strengthFill(s)).toBe(fill));
});

describe("selection", () => {
  test("the header box: ticked only when every shown row is selected; clicking it replaces or empties", () => {
    const selected = new Set(["A", "B", "C"]);
    const shown = [people[0]!, people[3]!]; // A and an unselected D
    expect(headerChecked(shown, selected)).toBe(false);
    const next = clickHeader(shown, selected);
    expect([...next]).toEqual(["A", "D"]);
    expect(headerChecked(shown, next)).toBe(true);
    expect([...clickHeader(shown, new Set(["A", "D", "B"]))]).toEqual([]);
    expect(headerChecked([], new Set())).toBe(false);
  });

  test("with no row shown the header box is unticked and clicking it empties the selection", () => {
    const selected = new Set(["A", "B"]);
    expect(headerChecked([], selected)).toBe(false);
    expect([...clickHeader([], selected)]).toEqual([]);
  });

  test("a row's box toggles that contact and keeps the order of insertion", () => {
    let s = clickRow(new Set(), "C");
    s = clickRow(s, "A");
    expect([...s]).toEqual(["C", "A"]);
    expect([...clickRow(s, "C")]).toEqual(["A"]);
  });
});
