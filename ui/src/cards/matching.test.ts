import { describe, expect, test } from "vitest";

import { cachedKeys, duplicateKeys, findDuplicates, firstMatches, normalisePhone } from "./matching";

describe("normalisePhone", () => {
  test.each<[string | null, string | null]>([
    ["+86 138-0013-8000", "+8613800138000"],
    ["0086 138 0013 8000", "+8613800138000"],
    ["(555) 123-4567", "5551234567"],
    ["555.123.4567", "5551234567"],
    ["  +1 (555) 123 4567 ", "+15551234567"],
    ["+44 (0)20 7946 0958", "+442079460958"],
    ["+1 (555) 010-2030 x12", "+15550102030"],
    ["+1 555 010 2030;ext=9", "+15550102030"],
    ["１３８００１３８０００", "13800138000"],
    ["123", null],
    ["ext. 12", null],
    ["", null],
    [null, null],
  ])("%j → %j", (input, expected) => {
    expect(normalisePhone(input)).toBe(expected);
  });
});

const person = (id: string, fields: { name?: string; company?: string; phone?: string; email?: string }) => ({
  id,
  name: fields.name ?? null,
  company: fields.company ?? null,
  phone: fields.phone ?? null,
  email: fields.email ?? null,
});
type Person = ReturnType<typeof person>;

describe("duplicateKeys", () => {
  test.each<[string, Person, string[]]>([
    ["e-mail folded", person("1", { email: " Ana@Example.COM " }), ["email:ana@example.com"]],
    ["no address, no key", person("1", { email: "n/a" }), []],
    ["phone normalised", person("1", { phone: "+1 555 123 4567" }), ["phone:+15551234567"]],
    ["a short phone is no key", person("1", { phone: "12" }), []],
    ["name needs a company", person("1", { name: "Ana Li" }), []],
    ["company needs a name", person("1", { company: "Acme" }), []],
    ["name with company", person("1", { name: "Ana  Li", company: "ACME" }), ["name:ana li\u0000acme"]],
  ])("%s", (_, contact, keys) => {
    expect(duplicateKeys(contact).map(([k]) => k)).toEqual(keys);
  });
});

// Each case: a list; pairs within it as "a-b:reason"; and, for its last entry matched against the
// others, the id it looks like first.
describe("findDuplicates and firstMatches", () => {
  test.each<[string, Person[], string[], string | null]>([
    [
      "same e-mail, any case",
      [person("1", { email: "b@x.io" }), person("2", { email: "a@x.io" }), person("3", { email: "A@X.io" })],
      ["2-3:email"],
      "2",
    ],
    [
      "same phone after normalising",
      [person("1", { phone: "(555) 123-4567" }), person("2", { phone: "555 123 4567" })],
      ["1-2:phone"],
      "1",
    ],
    [
      "an international number and its 00 form",
      [person("1", { phone: "+86 138 0013 8000" }), person("2", { phone: "0086 138-0013-8000" })],
      ["1-2:phone"],
      "1",
    ],
    [
      "a number with its country code and one without are kept apart",
      [person("1", { phone: "+1 555 123 4567" }), person("2", { phone: "555 123 4567" })],
      [],
      null,
    ],
    [
      "numbers ending alike are different people",
      [person("1", { phone: "138 0013 8000" }), person("2", { phone: "158 0013 8000" })],
      [],
      null,
    ],
    [
      "same name and same company",
      [person("1", { name: "Ana Li", company: "Acme" }), person("2", { name: "ana li", company: "ACME" })],
      ["1-2:name"],
      "1",
    ],
    [
      "same name at another company is someone else",
      [person("1", { name: "Ana Li", company: "Acme" }), person("2", { name: "Ana Li", company: "Initech" })],
      [],
      null,
    ],
    ["same name, no company: not enough", [person("1", { name: "Ana Li" }), person("2", { name: "Ana Li" })], [], null],
    [
      "two rules joining one pair give one pair, under the first rule",
      [person("1", { email: "a@x.io", phone: "5551234567" }), person("2", { email: "a@x.io", phone: "555-123-4567" })],
      ["1-2:email"],
      "1",
    ],
    [
      "a group of three gives two pairs with the first",
      [person("1", { email: "a@x.io" }), person("2", { email: "a@x.io" }), person("3", { email: "a@x.io" })],
      ["1-2:email", "1-3:email"],
      "1",
    ],
    [
      "the first rule of the newcomer decides which look-alike it meets",
      [
        person("1", { name: "Ana Li", company: "Acme" }),
        person("2", { email: "a@x.io" }),
        person("3", { email: "a@x.io", name: "Ana Li", company: "Acme" }),
      ],
      ["1-3:name", "2-3:email"],
      "2",
    ],
  ])("%s", (_, list, pairs, first) => {
    expect(
      findDuplicates(list)
        .map((p) => `${p.a.id}-${p.b.id}:${p.reason}`)
        .sort(),
    ).toEqual(pairs);
    const [last] = list.slice(-1);
    expect(firstMatches([last!], list.slice(0, -1))[0]?.id ?? null).toBe(first);
  });
});

test("entries without ids pair by identity", () => {
  const a = { name: "Ann", email: "a@x.org" };
  const b = { name: "Ann B", email: "A@x.org" };
  expect(findDuplicates([a, b])).toEqual([{ a, b, reason: "email" }]);
});

test("remembered keys give the same pairs, and an edited contact is matched by its new values", () => {
  const keys = cachedKeys<Person>();
  const list = [person("1", { email: "a@x.io" }), person("2", { email: "a@x.io" }), person("3", { email: "b@x.io" })];
  expect(findDuplicates(list, keys)).toEqual(findDuplicates(list));
  const edited = [list[0]!, person("2", { email: "c@x.io" }), person("3", { email: "A@x.io" })];
  expect(findDuplicates(edited, keys).map((p) => `${p.a.id}-${p.b.id}`)).toEqual(["1-3"]);
});
