import { expect, test } from "vitest";

import type { Contact } from "../../data/records";
import { daysSince } from "../../ui/daysSince";
import { insightFigures } from "./insightsRules";

const NOW = Date.parse("2026-12-15T12:00:00.000Z");
const ago = (days: number) => new Date(NOW - days * 86_400_000).toISOString();
const c = (id: string, strength: number, last: string | null = null, industry: string | null = null) =>
  ({ id, name: id, strength, last_contact_at: last, industry }) as Contact;

test.each([
  [null, -1],
  ["", -1],
  ["not a time", -1],
  [ago(0), 0],
  [new Date(NOW - 86_400_000 + 1).toISOString(), 0],
  [ago(1), 1],
  [ago(-2), -2],
])("daysSince(%j) = %i", (at, d) => expect(daysSince(at, NOW)).toBe(d));

test("figures, bands and the reconnect list follow their thresholds", () => {
  const contacts = [
    c("a", 80, ago(100), "金融"),
    c("b", 75, ago(60), "金融"),
    c("c", 74, ago(59)),
    c("d", 70, ago(200), ""),
    c("e", 50, ago(61), "教育"),
    c("f", 49, ago(365), "教育"),
    c("g", 90, null, "教育"),
    c("h", 60, ago(-5)),
  ];
  const f = insightFigures(contacts, NOW);
  expect([f.total, f.strong, f.average, f.quiet]).toEqual([8, 5, 69, 3]); // 548 / 8 = 68.5 rounds up
  expect(f.bands.map((b) => b.count)).toEqual([3, 4, 1]);
  expect(f.reconnect.map((r) => [r.contact.id, r.days])).toEqual([
    ["d", 200],
    ["a", 100],
    ["e", 61],
    ["b", 60],
  ]);
  // Equal counts keep the order of first appearance; the empty industry counts as unknown (null).
  expect(f.industries.map((i) => [i.name, i.count, i.share])).toEqual([
    [null, 3, 1],
    ["教育", 3, 1],
    ["金融", 2, 2 / 3],
  ]);
});

test("no contacts: zero average, no industries", () => {
  expect(insightFigures([], NOW)).toMatchObject({ total: 0, average: 0, industries: [], reconnect: [] });
  // Halves round up.
  expect(insightFigures([c("x", 50), c("y", 51)], NOW).average).toBe(51);
});
