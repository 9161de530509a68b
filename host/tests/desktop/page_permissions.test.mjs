// Only Kithra's own page may call the host: the built-in commands answer it, while a page from
// another origin, whether a frame inside the interface or a page the window was sent to, is
// refused, even when it holds the page's invoke key. (The interface's content policy already keeps
// frames from elsewhere out; a sandboxed frame has an origin of its own inside the page.)
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { createServer } from "node:http";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { startSession, tempHome, waitUntil } from "./harness.mjs";

let home;
let session;
let server;
let remote;

before(async () => {
  server = createServer((req, res) => {
    res.writeHead(200, { "Content-Type": "text/html" });
    res.end("<!doctype html><title>elsewhere</title><p>a page from another origin</p>");
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  remote = `http://127.0.0.1:${server.address().port}`;
  home = tempHome();
  session = await startSession(home.env);
  await session.waitForLoad();
});

after(async () => {
  await session?.close();
  home?.remove();
  server?.close();
});

const stateFile = () => join(home.dataFolder, ".window-state.json");

// The key the page's bridge sends, read off its own request as a leak would expose it.
const LEAK_KEY = `
  const realFetch = window.fetch;
  let key;
  window.fetch = (url, init) => { key = init.headers["Kithra-Invoke-Key"]; return realFetch(url, init); };
  await window.__KITHRA_IPC__.invoke("plugin:app|name");
  window.fetch = realFetch;`;

test("the built-in commands answer the interface", async () => {
  const answers = await session.executeAsync(`
    const done = arguments[arguments.length - 1];
    const ipc = window.__KITHRA_IPC__;
    Promise.all([
      ipc.invoke("plugin:app|identifier"),
      ipc.invoke("plugin:window|inner_size"),
      ipc.invoke("plugin:window|is_maximized"),
      ipc.invoke("plugin:window|title"),
      ipc.invoke("plugin:window-state|filename"),
      ipc.invoke("plugin:path|join", { paths: ["a", "b/../c"] }),
    ]).then((v) => done({ v, css: [innerWidth * devicePixelRatio, innerHeight * devicePixelRatio] }), (e) => done({ e }));`);
  assert.deepEqual(answers.v, [
    "com.brenmoor.kithra",
    { width: answers.css[0], height: answers.css[1] },
    false,
    "Kithra",
    ".window-state.json",
    "a/c",
  ]);
});

test("a double click on a drag region maximizes the window, another restores it", async () => {
  const region = await session.executeAsync(`
    const done = arguments[arguments.length - 1];
    const bar = document.createElement("div");
    bar.setAttribute("data-kithra-drag-region", "");
    bar.style.cssText = "position:fixed;left:0;top:0;width:300px;height:40px;z-index:99";
    document.body.appendChild(bar);
    done(true);`);
  assert.equal(region, true);
  const isMaximized = () =>
    session.executeAsync(`
      const done = arguments[arguments.length - 1];
      window.__KITHRA_IPC__.invoke("plugin:window|is_maximized").then(done, (e) => done({ e }));`);
  const doubleClick = () =>
    session.post("/actions", {
      actions: [
        {
          type: "pointer",
          id: "mouse",
          parameters: { pointerType: "mouse" },
          actions: [
            { type: "pause", duration: 700 }, // longer than a double click, so this one counts anew
            { type: "pointerMove", x: 150, y: 20, origin: "viewport" },
            { type: "pointerDown", button: 0 },
            { type: "pointerUp", button: 0 },
            { type: "pointerDown", button: 0 },
            { type: "pointerUp", button: 0 },
          ],
        },
      ],
    });
  // On a busy machine the two clicks can reach the page too far apart to count as one double
  // click; a person would double-click again, and so does this when nothing changed.
  const doubleClickUntil = (want) =>
    waitUntil(async () => {
      await doubleClick();
      return waitUntil(async () => (await isMaximized()) === want, "", 5000).catch(() => false);
    }, `maximized to be ${want}`);
  assert.equal(await isMaximized(), false);
  await doubleClickUntil(true);
  await doubleClickUntil(false);
});

test("a frame from another origin holding the invoke key runs nothing", async () => {
  // The page's content policy lets no frame from elsewhere in at all.
  const refused = await session.executeAsync(
    `
    const done = arguments[arguments.length - 1];
    const frame = document.createElement("iframe");
    document.addEventListener("securitypolicyviolation", (e) => {
      frame.remove();
      done(e.effectiveDirective + " " + e.blockedURI);
    }, { once: true });
    frame.src = arguments[0] + "/frame";
    document.body.appendChild(frame);`,
    remote,
  );
  assert.match(refused, new RegExp(`^frame-src ${remote}`));
  // A frame of an origin of its own made inside the page all the same: a sandboxed one.
  await session.executeAsync(`
    const done = arguments[arguments.length - 1];
    const frame = document.createElement("iframe");
    frame.sandbox = "allow-scripts";
    frame.srcdoc = "<p>a frame of another origin</p>";
    frame.onload = () => done();
    document.body.appendChild(frame);`);
  const key = await session.executeAsync(`
    const done = arguments[arguments.length - 1];
    (async () => { ${LEAK_KEY} return key; })().then(done);`);
  assert.match(key, /^[0-9a-f]{32}$/);

  await session.post("/frame", { id: 0 });
  assert.equal(await session.execute("return self.origin"), "null");
  const inFrame = await session.executeAsync(
    `
    const done = arguments[arguments.length - 1];
    fetch("kithra-ipc://localhost/" + encodeURIComponent("plugin:window-state|save_window_state"), {
      method: "POST", body: JSON.stringify({ flags: 63 }),
      headers: { "Content-Type": "application/json", "Kithra-Callback": "1", "Kithra-Error": "2", "Kithra-Invoke-Key": arguments[0] },
    }).then(async (r) => done({ status: r.status, body: await r.text() }), (e) => done({ failed: e.name }));`,
    key,
  );
  await session.post("/frame/parent", {});
  assert.equal(inFrame.body, undefined, `the frame read an answer: ${JSON.stringify(inFrame)}`);
  assert.equal(existsSync(stateFile()), false, "the frame's command ran");

  // The same command from the interface itself does run.
  const saved = await session.executeAsync(`
    const done = arguments[arguments.length - 1];
    window.__KITHRA_IPC__.invoke("plugin:window-state|save_window_state", { flags: 63 }).then(done, (e) => done({ e }));`);
  assert.equal(saved, null);
  assert.equal(existsSync(stateFile()), true);
});

test("a page the window was sent to elsewhere is refused with the permission text", async () => {
  await session.post("/url", { url: `${remote}/` });
  await session.waitForLoad();
  assert.equal(await session.get("/title"), "elsewhere");
  const outcome = await session.executeAsync(`
    const done = arguments[arguments.length - 1];
    const ipc = window.__KITHRA_IPC__;
    if (!ipc) return done("no bridge");
    Promise.all(["plugin:app|name", "plugin:window-state|filename"].map((cmd) =>
      ipc.invoke(cmd).then((v) => ({ ok: v }), (e) => ({ error: e })))).then(done);`);
  assert.deepEqual(outcome, [
    { error: "Command plugin:app|name not allowed by ACL" },
    { error: "Command plugin:window-state|filename not allowed by ACL" },
  ]);

  await session.post("/url", { url: "kithra://localhost/index.html" });
  await session.waitForLoad();
  assert.equal(
    await session.executeAsync(`
      const done = arguments[arguments.length - 1];
      window.__KITHRA_IPC__.invoke("plugin:app|name").then(done, (e) => done({ e }));`),
    "Kithra",
  );
});
