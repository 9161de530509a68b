// The page inside the real window: served from the app scheme, with the host globals and the
// command bridge working over both of its channels.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { startSession, tempHome } from "./harness.mjs";

let home;
let session;

before(async () => {
  home = tempHome();
  session = await startSession({
    ...home.env,
    LANGUAGE: "",
    LC_ALL: "",
    LC_MESSAGES: "",
    LANG: "zh_CN.UTF-8",
    KITHRA_HARDWARE_ACCELERATION: "off",
  });
  await session.waitForLoad();
});

after(async () => {
  await session?.close();
  home?.remove();
});

test("the interface comes from the app scheme with the host globals in place, and paints its surfaces opaque without compositing", async () => {
  assert.equal(await session.get("/url"), "kithra://localhost/index.html");
  assert.equal(await session.get("/title"), "Kithra — Relationship OS");
  const globals = await session.execute(`
    const before = window.__KITHRA_HOST__;
    try { window.__KITHRA_HOST__ = false; } catch {}
    return {
      before,
      after: window.__KITHRA_HOST__,
      invoke: typeof window.__KITHRA_IPC__.invoke,
      labels: window.__KITHRA_IPC__.metadata.currentWindow.label + "/" + window.__KITHRA_IPC__.metadata.currentWebview.label,
      root: !!document.getElementById("root"),
      secure: window.isSecureContext,
      flat: window.__KITHRA_FLAT_PAINT__ && document.documentElement.classList.contains("flat-paint"),
    };`);
  assert.deepEqual(globals, {
    before: true,
    after: true,
    invoke: "function",
    labels: "main/main",
    root: true,
    secure: true,
    flat: true,
  });
});

test("the page reports the system's languages", async () => {
  const languages = await session.execute("return [navigator.language, navigator.languages[0]]");
  assert.deepEqual(languages, ["zh-CN", "zh-CN"]);
});

test("a command outside the permission table is refused with its name; an allowed one nothing answers is not found", async () => {
  const outcome = await session.executeAsync(`
    const done = arguments[arguments.length - 1];
    const settle = (p) => p.then((v) => ({ ok: v }), (e) => ({ error: e }));
    Promise.all([
      settle(window.__KITHRA_IPC__.invoke("plugin:nope|nothing", { a: 1 })),
      settle(window.__KITHRA_IPC__.invoke("plugin:window|close")),
      settle(window.__KITHRA_IPC__.invoke("plugin:tray|new")),
    ]).then(done);`);
  assert.deepEqual(outcome, [
    { error: "Command plugin:nope|nothing not allowed by ACL" },
    { error: "Command plugin:window|close not allowed by ACL" },
    { error: "Command plugin:tray|new not found" },
  ]);
});

test("a request without the page's invoke key runs nothing", async () => {
  const outcome = await session.executeAsync(`
    const done = arguments[arguments.length - 1];
    fetch("kithra-ipc://localhost/" + encodeURIComponent("plugin:nope|nothing"), {
      method: "POST", body: "{}",
      headers: { "Content-Type": "application/json", "Kithra-Callback": "1", "Kithra-Error": "2", "Kithra-Invoke-Key": "guess" },
    }).then(async (r) => done({ status: r.status, body: await r.text() }), (e) => done({ failed: String(e) }));`);
  assert.deepEqual(outcome, { status: 403, body: "invalid invoke key" });
});

test("when the command request fails, invoke switches to the message channel", async () => {
  const outcome = await session.executeAsync(`
    const done = arguments[arguments.length - 1];
    const realFetch = window.fetch;
    window.fetch = () => Promise.reject(new TypeError("blocked"));
    const calls = ["plugin:app|name", "plugin:app|version", "plugin:nope|n3"].map((cmd) =>
      window.__KITHRA_IPC__.invoke(cmd).catch((e) => ({ error: e })));
    Promise.all(calls).then((answers) => { window.fetch = realFetch; done(answers); });`);
  assert.deepEqual(outcome, ["Kithra", "1.0.0", { error: "Command plugin:nope|n3 not allowed by ACL" }]);
});
