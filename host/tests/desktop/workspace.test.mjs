// The interface in the real window: a first start opens the workspace in local use, in the
// language of the system, and the keyboard shortcuts work.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { pressControl, startSession, tempHome, waitUntil } from "./harness.mjs";

let home;
let session;

before(async () => {
  home = tempHome();
  session = await startSession({ ...home.env, LANGUAGE: "", LC_ALL: "", LC_MESSAGES: "", LANG: "en_US.UTF-8" });
  await session.waitForLoad();
});

after(async () => {
  await session?.close();
  home?.remove();
});

const until = (script, what) => waitUntil(() => session.execute(script), what);

const current = () => session.execute(`return document.querySelector('nav [aria-current="page"]')?.textContent`);

test("a first start shows the workspace in local use, in English, with the empty state", async () => {
  const badge = await until(`return document.querySelector(".account-badge")?.textContent`, "the account badge");
  assert.match(badge, /Local mode/);
  assert.equal(await current(), "Graph");
  const title = await until(`return document.querySelector(".empty-title")?.textContent`, "the empty state");
  assert.equal(title, "No contacts yet");
});

test("Ctrl+2 shows the people view and Ctrl+1 the graph again", async () => {
  const press = (key) => pressControl(session, key);
  await press("2");
  await until(
    `return document.querySelector('nav [aria-current="page"]')?.textContent === "People"`,
    "the people view",
  );
  await press("1");
  await until(`return document.querySelector('nav [aria-current="page"]')?.textContent === "Graph"`, "the graph");
});
