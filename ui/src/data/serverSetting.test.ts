import { beforeEach, expect, it } from "vitest";

import { chosenServer, keepServer, SERVER_STORAGE_KEY, takeServerChanged } from "./serverSetting";

beforeEach(() => localStorage.clear());

it("keeps the chosen server for the device and marks one start to reopen sign-in", () => {
  expect(chosenServer()).toBeNull();
  keepServer({ url: "https://kithra.example.org", anonKey: "k" });
  expect(chosenServer()).toEqual({ url: "https://kithra.example.org", anonKey: "k" });
  expect([takeServerChanged(), takeServerChanged()]).toEqual([true, false]);
  keepServer(null);
  expect([chosenServer(), takeServerChanged()]).toEqual([null, true]);
});

it.each(["not json", "null", '{"url":"https://x"}', '{"url":1,"anonKey":"k"}', "[]"])(
  "reads %s as the build's server",
  (stored) => {
    localStorage.setItem(SERVER_STORAGE_KEY, stored);
    expect(chosenServer()).toBeNull();
  },
);
