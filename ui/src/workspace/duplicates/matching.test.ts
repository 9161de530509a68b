import { describe, expect, test } from "vitest";

import { cachedKeys, duplicateKeys, findDuplicates, normalisePhone } from "./matching";

describe("normalisePhone", () => {
  test.each<[string | null, string | null]>([
    ["+86 138-0013-8000", "+8613800138000"],
    ["0086 138 0013 8000", "+8613800138000"],
    ["(555) 123-4567", "5551234567"],
    ["555.123.4567", "5551234567"],
    ["  +1 (555) 123 4567 ", "+15551234567"],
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

describe("duplicateKeys", () => {
  test.each<[string, ReturnType<typeof person>, string[]]>([
    ["e-mail folded", person("1", { email: " Ana@Example.COM " }), ["email:ana@example.com"]],
    ["phone normalised", person("1", { phone: "+1 555 123 4567" }), ["phone:+15551234567"]],
    ["name needs a company", person("1", { name: "Ana Li" }), []],
    ["name with company", person("1", { name: "Ana  Li", company: "ACME" }), ["name:ana li\u0000acme"]],
    ["a short phone is no key", person("1", { phone: "12" }), []],
  ])("%s", (_, contact, keys) => {
    expect(duplicateKeys(contact).map(([k]) => k)).toEqual(keys);
  });
});

describe("findDuplicates", () => {
  const pairs = (list: ReturnType<typeof person>[]) =>
    findDuplicates(list).map((p) => `${p.a.id}-${p.b.id}:${p.reason}`);

  test.each<[string, ReturnType<typeof person>[], string[]]>([
    [
      "same e-mail, any case",
      [person("1", { email: "a@x.io" }), person("2", { email: "A@X.io" }), person("3", { email: "b@x.io" })],
      ["1-2:email"],
    ],
    [
      "same phone after normalising",
      [person("1", { phone: "(555) 123-4567" }), person("2", { phone: "555 123 4567" })],
      ["1-2:phone"],
    ],
    [
      "same name and same company",
      [person("1", { name: "Ana Li", company: "Acme" }), person("2", { name: "ana li", company: "ACME" })],
      ["1-2:name"],
    ],
    [
      "same name at another company is someone else",
      [person("1", { name: "Ana Li", company: "Acme" }), person("2", { name: "Ana Li", company: "Initech" })],
      [],
    ],
    ["same name, no company: not enough", [person("1", { name: "Ana Li" }), person("2", { name: "Ana Li" })], []],
    [
      "two rules joining one pair give one pair, under the first rule",
      [person("1", { email: "a@x.io", phone: "5551234567" }), person("2", { email: "a@x.io", phone: "555-123-4567" })],
      ["1-2:email"],
    ],
    [
      "a group of three gives two pairs with the first",
      [person("1", { email: "a@x.io" }), person("2", { email: "a@x.io" }), person("3", { email: "a@x.io" })],
      ["1-2:email", "1-3:email"],
    ],
  ])("%s", (_, list, expected) => {
    expect(pairs(list)).toEqual(expected);
  });
});

test("remembered keys give the same pairs, and an edited contact is matched by its new values", () => {
  const keys = cachedKeys<ReturnType<typeof person>>();
  const list = [person("1", { email: "a@x.io" }), person("2", { email: "a@x.io" }), person("3", { email: "b@x.io" })];
  expect(findDuplicates(list, keys)).toEqual(findDuplicates(list));
  const edited = [list[0]!, person("2", { email: "c@x.io" }), person("3", { email: "A@x.io" })];
  expect(findDuplicates(edited, keys).map((p) => `${p.a.id}-${p.b.id}`)).toEqual(["1-3"]);
});
