// Pressing a drag region of the page and moving the real mouse (xdotool) moves the window, the
// way a title bar does; the same gesture anywhere else on the page leaves it where it is.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { startSession, tempHome, waitUntil, xdotool } from "./harness.mjs";

let home;
let session;

const pause = (ms) => new Promise((r) => setTimeout(r, ms));

before(async () => {
  home = tempHome();
  session = await startSession(home.env);
  await session.waitForLoad();
  // A drag region across the top and a plain area below it, above whatever the interface shows.
  // The page's presses and its start_dragging answers are recorded for the test to wait on.
  await session.execute(`
    for (const [top, region] of [[0, true], [100, false]]) {
      const el = document.createElement("div");
      if (region) el.setAttribute("data-kithra-drag-region", "");
      el.style.cssText = "position:fixed;left:0;width:400px;height:60px;z-index:2147483647;top:" + top + "px";
      document.body.appendChild(el);
    }
    window.__presses = 0;
    window.__drags = [];
    window.__asked = 0;
    document.addEventListener("mousedown", () => window.__presses++, true);
    const realFetch = window.fetch;
    window.fetch = (url, init) => {
      const answer = realFetch(url, init);
      if (String(url).endsWith(encodeURIComponent("plugin:window|start_dragging"))) {
        window.__asked++;
        answer.then((r) => r.clone().text()).then((t) => window.__drags.push(t));
      }
      return answer;
    };`);
});

after(async () => {
  await session?.close();
  home?.remove();
});

const invoke = (cmd) =>
  session.executeAsync(
    `const done = arguments[arguments.length - 1];
     window.__KITHRA_IPC__.invoke(arguments[0]).then(done, (e) => done({ error: e }));`,
    cmd,
  );

async function until(read, ok, what) {
  let value;
  await waitUntil(async () => ok((value = await read())), what);
  return value;
}

// Presses the left button at (x, y) on the screen, waits until the page has taken the press and
// the host has answered the drags it asked for (at least `expected`), moves by (dx, dy) in small
// steps and lets go.
async function drag(x, y, dx, dy, expected) {
  const presses = await session.execute("return window.__presses");
  const drags = await session.execute("return window.__drags.length");
  xdotool("mousemove", "--sync", String(x), String(y));
  await pause(100);
  xdotool("mousedown", "1");
  await until(
    () => session.execute("return window.__presses"),
    (n) => n > presses,
    "the page to see the press",
  );
  // Every handler of that press has run by the time the page answers this script; a drag it asked
  // for is answered when the host has taken it.
  let asked = 0;
  const answers = await until(
    async () => {
      asked = await session.execute("return window.__asked");
      return session.execute("return window.__drags");
    },
    (all) => all.length === asked && all.length - drags >= expected,
    "the host to answer the drag",
  );
  const steps = 10;
  for (let i = 1; i <= steps; i++) {
    xdotool("mousemove", String(x + Math.round((dx * i) / steps)), String(y + Math.round((dy * i) / steps)));
    await pause(30);
  }
  xdotool("mouseup", "1");
  return answers.slice(drags);
}

/** Where the window rests; with `from`, first waits until it has left that place. */
async function settledPosition(from) {
  const same = (a, b) => a.x === b.x && a.y === b.y;
  let last = await until(
    () => invoke("plugin:window|outer_position"),
    (at) => !from || !same(at, from),
    "the window to move",
  );
  for (;;) {
    await pause(150);
    const now = await invoke("plugin:window|outer_position");
    if (now.x === last.x && now.y === last.y) return now;
    last = now;
  }
}

test("a drag region moves the window with the mouse; the rest of the page does not", async () => {
  const inner = await invoke("plugin:window|inner_position");
  const start = await settledPosition();

  const plain = await drag(inner.x + 200, inner.y + 130, 90, 60, 0);
  assert.deepEqual(plain, [], "a press outside the drag regions asked for a drag");
  assert.deepEqual(await settledPosition(), start);

  const answers = await drag(inner.x + 200, inner.y + 30, 120, 80, 1);
  assert.deepEqual(answers, ["null"]);
  const moved = await settledPosition(start);
  assert.ok(
    Math.abs(moved.x - start.x - 120) <= 2 && Math.abs(moved.y - start.y - 80) <= 2,
    `window went from ${JSON.stringify(start)} to ${JSON.stringify(moved)}`,
  );
});
