import { expect, test } from "vitest";

import { stepTo } from "./graphKeys";

test.each([
  // count, at, key, to
  [5, -1, "ArrowRight", 0],
  [5, -1, "ArrowDown", 0],
  [5, -1, "ArrowLeft", 4],
  [5, -1, "ArrowUp", 4],
  [5, 2, "ArrowRight", 3],
  [5, 2, "ArrowDown", 3],
  [5, 2, "ArrowLeft", 1],
  [5, 2, "ArrowUp", 1],
  [5, 4, "ArrowRight", 4],
  [5, 0, "ArrowLeft", 0],
  [5, 3, "Home", 0],
  [5, 1, "End", 4],
  [5, 1, "Enter", null],
  [5, 1, "a", null],
  [0, -1, "ArrowRight", null],
  [0, -1, "End", null],
])("%i contacts, at %i, %s → %j", (count, at, key, to) => {
  expect(stepTo(count, at, key)).toBe(to);
});
