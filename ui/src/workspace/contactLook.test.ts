import { expect, test } from "vitest";

import { avatarInitial, shownName } from "./contactLook";

test.each([
  ["Ann", "A", "Ann"],
  ["王小明", "王", "王小明"],
  ["😀 Joy", "😀", "😀 Joy"],
  ["", "·", "—"],
  [null, "·", "—"],
])("%j → avatar %j, name %j", (name, initial, shown) => {
  expect(avatarInitial(name)).toBe(initial);
  expect(shownName(name)).toBe(shown);
});
