import { beforeEach, expect, it } from "vitest";

import {
  chosenServer,
  keepServer,
  pageUrlFor,
  SERVER_STORAGE_KEY,
  serverToCheck,
  setServerToCheck,
  takeServerChanged,
} from "./serverSetting";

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

it.each([
  [
    "kithra://localhost/",
    { url: "https://kithra.example.org/base", anonKey: "k" },
    "kithra://localhost/?server=https%3A%2F%2Fkithra.example.org",
  ],
  [
    "kithra://localhost/?server=https%3A%2F%2Fold.example.org",
    { url: "http://127.0.0.1:8000", anonKey: "k" },
    "kithra://localhost/?server=http%3A%2F%2F127.0.0.1%3A8000",
  ],
  ["kithra://localhost/?server=https%3A%2F%2Fold.example.org", null, "kithra://localhost/"],
  ["http://127.0.0.1:4000/", null, "http://127.0.0.1:4000/"],
])("the page %s for %o is %s", (href, chosen, page) => {
  expect(pageUrlFor(href, chosen)).toBe(page);
});

it("puts a server up for its check, on a page that names it beside the chosen one", () => {
  const a = { url: "https://a.example.org", anonKey: "ka" };
  const b = { url: "http://localhost:8000/", anonKey: "kb" };
  setServerToCheck(b);
  expect([serverToCheck(), takeServerChanged()]).toEqual([b, true]);
  expect(pageUrlFor("kithra://localhost/", a, serverToCheck())).toBe(
    "kithra://localhost/?server=https%3A%2F%2Fa.example.org&check=http%3A%2F%2Flocalhost%3A8000",
  );
  setServerToCheck(null);
  expect(serverToCheck()).toBeNull();
  expect(pageUrlFor("kithra://localhost/?server=x&check=y", a, null)).toBe(
    "kithra://localhost/?server=https%3A%2F%2Fa.example.org",
  );
});
