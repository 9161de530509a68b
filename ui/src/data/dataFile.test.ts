import { expect, test } from "vitest";

import { dataFilePath } from "./dataFile";

test.each([
  [
    "the host names it",
    async () => "/home/ann/.local/share/com.brenmoor.kithra/kithra.db",
    "/home/ann/.local/share/com.brenmoor.kithra/kithra.db",
  ],
  [
    "the host does not know the command",
    async () => Promise.reject("Command plugin:path|resolve_directory not found"),
    null,
  ],
  ["the host answers something else", async () => 7, null],
])("the data file when %s", async (_, answer, expected) => {
  const asked: unknown[] = [];
  const path = await dataFilePath(async (cmd, args) => {
    asked.push([cmd, args]);
    return answer();
  });
  expect(path).toBe(expected);
  expect(asked).toEqual([["plugin:path|resolve_directory", { directory: "appData", path: "kithra.db" }]]);
});

test("outside the host there is no path to show", async () => {
  expect(await dataFilePath(null)).toBeNull();
});
