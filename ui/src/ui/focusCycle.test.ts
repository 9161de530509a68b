import { expect, test } from "vitest";

import { nextInCycle } from "./focusCycle";

const order = ["close", "name", "save"];

test.each([
  ["the last control, forwards", "save", false, "close"],
  ["the first control, backwards", "close", true, "save"],
  ["a middle control, forwards", "name", false, null],
  ["a middle control, backwards", "name", true, null],
  ["the first control, forwards", "close", false, null],
  ["focus outside the dialog, forwards", "page", false, "close"],
  ["focus outside the dialog, backwards", "page", true, "save"],
  ["nothing focused", null, false, "close"],
] as const)("Tab from %s", (_, current, backwards, expected) => {
  expect(nextInCycle(order, current, backwards)).toBe(expected);
});

test("a dialog with one control keeps it, and one with none leaves Tab alone", () => {
  expect(nextInCycle(["only"], "only", false)).toBe("only");
  expect(nextInCycle(["only"], "only", true)).toBe("only");
  expect(nextInCycle([], null, false)).toBeNull();
});
