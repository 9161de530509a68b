import { expect, test } from "vitest";

import { newContactRecord, type Contact } from "../../data/records";
import { assistantContactView, classifyPayload, clientDate, failureOf, weeklyPayload } from "./askAssistant";

const contact = (over: Partial<Contact>) => newContactRecord({ id: "c", name: "", ...over, user_id: "u" });

test("a contact's view holds exactly its eleven fields, in order, and nothing private", () => {
  const view = assistantContactView(
    contact({
      id: "secret-id",
      name: "Ann",
      phone: "123",
      email: "a@x",
      category_id: "cat-77",
      met_at: "2020-01-01",
      interaction_count: 7,
    }),
  );
  expect(Object.keys(view)).toEqual([
    "name",
    "role",
    "company",
    "industry",
    "city",
    "notes",
    "preferences",
    "resource_tags",
    "strength",
    "last_contact_at",
    "birthday",
  ]);
  expect(JSON.stringify(view)).not.toMatch(/secret-id|123|a@x|cat-77|2020-01-01/);
});

test.each([
  [55, 40],
  [12, 12],
  [0, 0],
])("the weekly request with %i contacts sends the %i strongest, strongest first", (count, sent) => {
  const contacts = Array.from({ length: count }, (_, i) => contact({ id: `c${i}`, name: `n${i}`, strength: i % 30 }));
  const { contacts: views } = weeklyPayload(contacts);
  expect(views).toHaveLength(sent);
  const strengths = views.map((v) => v.strength);
  expect(strengths).toEqual([...strengths].sort((a, b) => b - a));
  // Ties keep the order of the list.
  const tied = views.filter((v) => v.strength === views[0]?.strength).map((v) => v.name);
  expect(tied).toEqual(
    contacts
      .filter((c) => c.strength === views[0]?.strength)
      .map((c) => c.name)
      .slice(0, tied.length),
  );
});

test.each([
  [{ name: "Ann" }, { name: "Ann" }],
  [{ name: "Ann", company: "", role: "" }, { name: "Ann" }],
  [
    { name: "Ann", company: "Acme", role: null },
    { name: "Ann", company: "Acme" },
  ],
  [
    { name: "Ann", company: "Acme", role: "CTO" },
    { name: "Ann", company: "Acme", role: "CTO" },
  ],
])("classify sends %j as %j", (fields, sent) => {
  expect(classifyPayload(contact(fields))).toEqual(sent);
});

test("the client date follows the local calendar", () => {
  // Shortly after local midnight it is already the new day, whatever the date in UTC.
  expect(clientDate(new Date(2026, 0, 1, 0, 5))).toBe("2026-01-01");
  expect(clientDate(new Date(2025, 11, 31, 23, 59))).toBe("2025-12-31");
  expect(clientDate(new Date(2026, 8, 9, 12))).toBe("2026-09-09");
});

test.each([
  [429, "rate_limit"],
  [401, "unauth"],
  [500, "error"],
  [403, "error"],
  [null, "error"],
] as const)("a refusal with status %s reads as %s", (status, reason) => {
  expect(failureOf(status)).toBe(reason);
});
