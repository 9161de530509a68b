import { expect, test } from "vitest";

import { withCommandKey } from "./shortcutKeys";

test.each([
  ["MacIntel", "⌘K"],
  ["macOS", "⌘K"],
  ["iPad", "⌘K"],
  ["Linux x86_64", "Ctrl+K"],
  ["Linux", "Ctrl+K"],
  ["Win32", "Ctrl+K"],
  ["Windows", "Ctrl+K"],
  ["", "Ctrl+K"],
])("on %j the palette's shortcut reads %s", (platform, shown) => {
  expect(withCommandKey("K", platform)).toBe(shown);
});
