import { expect, test } from "vitest";

import { ariaCommandKey, withCommandKey } from "./keyHints";

test.each([
  // navigator.platform of Safari and WebKit on a Mac, userAgentData.platform of Chromium there.
  ["MacIntel", "⌘K", "Meta+K"],
  ["macOS", "⌘K", "Meta+K"],
  ["iPad", "⌘K", "Meta+K"],
  // WebKitGTK and Chromium on Linux, WebView2 on Windows (both names), and a page that says nothing.
  ["Linux x86_64", "Ctrl+K", "Control+K"],
  ["Linux", "Ctrl+K", "Control+K"],
  ["Win32", "Ctrl+K", "Control+K"],
  ["Windows", "Ctrl+K", "Control+K"],
  ["", "Ctrl+K", "Control+K"],
])("on %j the palette's shortcut reads %s and is named %s", (platform, shown, named) => {
  expect(withCommandKey("K", platform)).toBe(shown);
  expect(ariaCommandKey("K", platform)).toBe(named);
});
