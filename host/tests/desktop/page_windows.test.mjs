// Pages the interface opens in a new window (its terms and privacy links): its own pages get a
// plain window of their own that can call nothing, web addresses go to the user's browser, and
// nothing else opens. The browser here is a stand-in registered as the default for web addresses
// in the test's own XDG folders; it writes down what it was asked to open.
import assert from "node:assert/strict";
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { startSession, tempHome, waitUntil, xdotool } from "./harness.mjs";

let home;
let session;
let main;
let browserLog;

function fakeBrowser(root) {
  const log = join(root, "browser.log");
  const script = join(root, "browser.sh");
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`);
  chmodSync(script, 0o755);
  const apps = join(root, "data", "applications");
  mkdirSync(apps, { recursive: true });
  writeFileSync(
    join(apps, "kithra-test-browser.desktop"),
    `[Desktop Entry]\nType=Application\nName=Test browser\nExec=${script} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n`,
  );
  mkdirSync(join(root, "config"), { recursive: true });
  writeFileSync(
    join(root, "config", "mimeapps.list"),
    "[Default Applications]\nx-scheme-handler/http=kithra-test-browser.desktop\nx-scheme-handler/https=kithra-test-browser.desktop\n",
  );
  return log;
}

const opened = () => (existsSync(browserLog) ? readFileSync(browserLog, "utf8").split("\n").filter(Boolean) : []);

before(async () => {
  home = tempHome();
  browserLog = fakeBrowser(home.root);
  session = await startSession({
    ...home.env,
    XDG_CONFIG_HOME: join(home.root, "config"),
    LANGUAGE: "",
    LC_ALL: "",
    LC_MESSAGES: "",
    LANG: "en_US.UTF-8",
  });
  await session.waitForLoad();
  main = await session.get("/window");
  // What the sign-in screen's links do, and the links no page should be able to open.
  await session.execute(`
    const links = [
      ["terms", "kithra://localhost/terms.html"],
      ["web", "https://example.com/kithra-terms"],
      ["file", "file:///etc/hostname"],
      ["data", "data:text/html,<title>data</title>"],
      ["look-alike", "kithra://localhost.example.com/terms.html"],
    ];
    const box = document.createElement("div");
    box.style.cssText = "position:fixed;left:0;top:0;z-index:2147483647;background:#fff;display:grid";
    for (const [id, href] of links) {
      const a = Object.assign(document.createElement("a"), { id, href, target: "_blank", textContent: id });
      box.append(a);
    }
    const privacy = Object.assign(document.createElement("button"), { id: "privacy", textContent: "privacy" });
    privacy.onclick = () => { window.__opened = String(window.open("/privacy.html")); };
    box.append(privacy);
    document.body.append(box);`);
});

after(async () => {
  await session?.close();
  home?.remove();
});

async function click(id) {
  await session.post("/window", { handle: main });
  const element = await session.post("/element", { using: "css selector", value: `#${id}` });
  await session.post(`/element/${Object.values(element)[0]}/click`, {});
}

async function newWindow(known) {
  return waitUntil(async () => (await session.get("/window/handles")).find((h) => !known.includes(h)), "a new window");
}

async function waitForUrl(url) {
  await waitUntil(async () => (await session.get("/url")) === url, url).catch(() => {});
  return session.get("/url");
}

// The main page's invoke key, as a leak would expose it.
async function mainInvokeKey() {
  await session.post("/window", { handle: main });
  return session.executeAsync(`
    const done = arguments[arguments.length - 1];
    const realFetch = window.fetch;
    let key;
    window.fetch = (url, init) => { key = init.headers["Kithra-Invoke-Key"]; return realFetch(url, init); };
    window.__KITHRA_IPC__.invoke("plugin:app|name").then(() => { window.fetch = realFetch; done(key); });`);
}

test("the terms link opens the page in a window of its own, which can call nothing", async () => {
  const key = await mainInvokeKey();
  assert.match(key, /^[0-9a-f]{32}$/);
  const before = await session.get("/window/handles");
  await click("terms");
  const page = await newWindow(before);
  await session.post("/window", { handle: page });
  assert.equal(await waitForUrl("kithra://localhost/terms.html"), "kithra://localhost/terms.html");
  await session.waitForLoad();
  // Only the reader's language shows, and the page is named after it.
  assert.equal(
    await waitUntil(() => session.get("/title").then((t) => t === "Kithra Terms of Use"), "the English title"),
    true,
  );
  // A top-level window of its own on the display, titled after its page.
  assert.ok(xdotool("search", "--sync", "--onlyvisible", "--name", "^Kithra Terms of Use$"));

  const inPage = await session.executeAsync(
    `
    const done = arguments[arguments.length - 1];
    const post = (cmd, body) => fetch("kithra-ipc://localhost/" + encodeURIComponent(cmd), {
      method: "POST", body: JSON.stringify(body),
      headers: { "Content-Type": "application/json", "Kithra-Callback": "1", "Kithra-Error": "2", "Kithra-Invoke-Key": arguments[0] },
    }).then(async (r) => ({ status: r.headers.get("Kithra-Invoke-Status"), body: await r.json() }), (e) => ({ failed: String(e) }));
    Promise.all([post("plugin:app|name", {}), post("plugin:window-state|save_window_state", { flags: 63 })]).then((answers) =>
      done({
        bridge: typeof window.__KITHRA_IPC__,
        host: typeof window.__KITHRA_HOST__,
        channel: typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kithraIpc),
        opener: window.opener,
        answers,
      }));`,
    key,
  );
  assert.deepEqual(inPage, {
    bridge: "undefined",
    host: "undefined",
    channel: "undefined",
    opener: null,
    answers: [
      { status: "error", body: "Command plugin:app|name not allowed by ACL" },
      { status: "error", body: "Command plugin:window-state|save_window_state not allowed by ACL" },
    ],
  });
  assert.equal(existsSync(join(home.dataFolder, ".window-state.json")), false, "the page window's command ran");

  // The main window's page still may.
  await session.post("/window", { handle: main });
  assert.equal(
    await session.executeAsync(`
      const done = arguments[arguments.length - 1];
      window.__KITHRA_IPC__.invoke("plugin:app|name").then(done, (e) => done({ e }));`),
    "Kithra",
  );
});

test("window.open of the privacy page opens it too, without handing the page the window", async () => {
  const before = await session.get("/window/handles");
  await click("privacy");
  assert.equal(await session.execute("return window.__opened"), "null");
  const page = await newWindow(before);
  await session.post("/window", { handle: page });
  assert.equal(await waitForUrl("kithra://localhost/privacy.html"), "kithra://localhost/privacy.html");
  await session.waitForLoad();
  assert.equal(
    await waitUntil(() => session.get("/title").then((t) => t === "Kithra Privacy Policy"), "the English title"),
    true,
  );
});

test("a web address goes to the browser; other addresses open nothing", async () => {
  const before = await session.get("/window/handles");
  for (const id of ["file", "data", "look-alike", "web"]) await click(id);
  await waitUntil(() => opened().length > 0, "the browser to be asked");
  assert.deepEqual(opened(), ["https://example.com/kithra-terms"]);
  assert.deepEqual((await session.get("/window/handles")).sort(), before.sort());
});
