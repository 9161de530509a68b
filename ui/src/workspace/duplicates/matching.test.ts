import { describe, expect, test } from "vitest";
import { duplicateKeys, findDuplicates, normalisePhone } from "./matching";

describe("normalisePhone", () => {
  test.each([
    ["+86 138 0013 8000", "8613800138000"],
    ["0086 138-0013-8000", "8613800138000"],
    ["(030) 123 4567", "0301234567"],
    ["+1 (555) 010-2030 x12", "15550102030"],
    ["+1 555 010 2030;ext=9", "15550102030"],
    ["１３８００１３８０００", "13800138000"],
    ["12", ""],
    ["", ""],
    [null, ""],
  ])("%s → %s", (input, expected) => {
    expect(normalisePhone(input)).toBe(expected);
  });
});

describe("duplicateKeys", () => {
  test.each([
    [{ email: " Ann@Example.COM " }, ["email:ann@example.com"]],
    [{ email: "not-an-address" }, []],
    [{ phone: "+86 138 0013 8000" }, ["phone:800138000"]],
    [{ name: "Ann  Lee", company: "ACME" }, ["name:ann lee\u0000acme"]],
    [{ name: "Ann Lee", company: "" }, []],
    [{ name: "", company: "Acme" }, []],
  ])("%o", (contact, keys) => {
    expect(duplicateKeys(contact)).toEqual(keys);
  });
});

describe("findDuplicates", () => {
  const existing = [
    { id: "e1", name: "Ann Lee", company: "Acme", email: "ann@acme.com", phone: "+86 138 0013 8000" },
    { id: "e2", name: "Bo Chen", company: "Initech", email: null, phone: null },
  ];

  test.each([
    ["same e-mail", { name: "A. Lee", email: "ANN@acme.com" }, ["e1"], [["email"]]],
    ["same phone written nationally", { name: "Ann", phone: "138-0013-8000" }, ["e1"], [["phone"]]],
    ["same name and company", { name: "bo chen", company: "initech" }, ["e2"], [["name"]]],
    ["same name, other company", { name: "Bo Chen", company: "Globex" }, [], []],
    ["several reasons", { name: "Ann Lee", company: "Acme", email: "ann@acme.com" }, ["e1"], [["email", "name"]]],
    ["nothing shared", { name: "Cy", email: "cy@x.org" }, [], []],
  ])("%s", (_, incoming, ids, reasons) => {
    const pairs = findDuplicates([incoming], existing);
    expect(pairs.map((p) => (p.second as { id: string }).id)).toEqual(ids);
    expect(pairs.map((p) => p.reasons)).toEqual(reasons);
  });

  test("within one list each pair is reported once, later entry first", () => {
    const a = { name: "Ann", email: "a@x.org" };
    const b = { name: "Ann B", email: "A@x.org" };
    const c = { name: "Cy", phone: "555 0100 2000" };
    const d = { name: "Cy", phone: "+1 555 0100 2000" };
    const pairs = findDuplicates([a, b, c, d]);
    expect(pairs).toEqual([
      { first: b, second: a, reasons: ["email"] },
      { first: d, second: c, reasons: ["phone"] },
    ]);
  });
});
