import { describe, expect, test } from "vitest";

import type { BookChanges } from "./davClient";
import { isQuiet, markAfter, type PassDone } from "./quietPass";

const MARK = { token: "t1", contacts: "5/12/15/2026-05-01" };
const none: BookChanges = { changed: new Map(), deleted: [], token: "t1" };

describe("a pass stops early only when neither side changed since a pass that left them equal", () => {
  test.each<[string, Parameters<typeof isQuiet>, boolean]>([
    ["nothing changed", [MARK, "t1", none, MARK.contacts], true],
    ["no pass has left a mark in this run", [null, "t1", none, MARK.contacts], false],
    ["the book has no token", [MARK, null, none, MARK.contacts], false],
    ["another window moved the token", [MARK, "t0", none, MARK.contacts], false],
    ["the server forgot the token", [MARK, "t1", null, MARK.contacts], false],
    ["a card changed there", [MARK, "t1", { ...none, changed: new Map([["u", '"2"']]) }, MARK.contacts], false],
    ["a card deleted there", [MARK, "t1", { ...none, deleted: ["u"] }, MARK.contacts], false],
    ["a contact changed here", [MARK, "t1", none, "5/13/15/2026-05-02"], false],
  ])("%s", (_, args, quiet) => {
    expect(isQuiet(...args)).toBe(quiet);
  });
});

describe("a full pass leaves a mark only when it left both sides equal", () => {
  const clean: PassDone = { wroteHere: false, declined: 0, planned: 2, done: 2, token: "t2" };
  test.each<[string, Partial<PassDone>, boolean]>([
    ["cards written as planned", {}, true],
    ["contacts written here", { wroteHere: true }, false],
    ["deletions declined", { declined: 3 }, false],
    ["a card left for the next pass", { done: 1 }, false],
    ["a book without tokens", { token: null }, false],
  ])("%s", (_, over, marked) => {
    const mark = markAfter({ ...clean, ...over }, "v");
    expect(mark).toEqual(marked ? { token: over.token ?? "t2", contacts: "v" } : null);
  });
});
