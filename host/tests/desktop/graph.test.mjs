// The constellation graph in the real window: it draws the user's contacts, and its animation stops
// while the window is minimized and runs again when it is restored.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { startSession, tempHome, waitUntil, xdotool } from "./harness.mjs";

let home;
let session;

before(async () => {
  home = tempHome();
  session = await startSession(home.env);
  await session.waitForLoad();
  await until(`return document.querySelector(".empty-title") !== null`, "the empty workspace");
  // Three contacts in the local store, written through the SQL bridge, then a fresh start of the page.
  const failed = await session.executeAsync(`const done = arguments[arguments.length - 1];
    (async () => {
      const invoke = window.__KITHRA_IPC__.invoke;
      const user = localStorage.getItem("kithra_device_id");
      const now = new Date().toISOString();
      for (const [i, name] of ["王小明", "Ann", "李华"].entries()) {
        await invoke("plugin:sql|execute", {
          db: "sqlite:kithra.db",
          query: "INSERT INTO contacts (id, user_id, name, strength, created_at, updated_at) VALUES (?,?,?,?,?,?)",
          values: ["g" + i, user, name, 90 - 10 * i, now, now],
        });
      }
    })().then(() => done(null), (e) => done(String(e)));`);
  assert.equal(failed, null);
  await session.execute("location.reload(); return null");
  await until(`return document.querySelector('[data-testid="graph-canvas"]') !== null`, "the graph");
});

after(async () => {
  await session?.close();
  home?.remove();
});

const until = (script, what) => waitUntil(() => session.execute(script), what);

/** Animation frames the page gets in two seconds, and whether it counts itself visible. */
const frames = () =>
  session.executeAsync(`const done = arguments[arguments.length - 1];
    let n = 0;
    const tick = () => { n++; requestAnimationFrame(tick); };
    requestAnimationFrame(tick);
    setTimeout(() => done({ state: document.visibilityState, n }), 2000);`);

test("the graph draws the core and the contacts on the canvas", async () => {
  const lit = await until(
    `const c = document.querySelector('[data-testid="graph-canvas"]');
     const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
     let bright = 0;
     for (let i = 0; i < d.length; i += 4) if (d[i] + d[i + 1] + d[i + 2] > 360) bright++;
     return bright > 2000 ? bright : 0;`,
    "a drawn graph",
  );
  assert.ok(lit > 2000);
});

test("minimized, the window draws no frames; restored, it draws again", async () => {
  // How many frames a busy machine manages varies; that there are any is what counts.
  assert.ok((await frames()).n > 0);
  const id = xdotool("search", "--onlyvisible", "--name", "Kithra").split("\n").pop();
  xdotool("windowminimize", id);
  await until(`return document.visibilityState === "hidden"`, "the page to be hidden");
  assert.deepEqual(await frames(), { state: "hidden", n: 0 });
  xdotool("windowactivate", id);
  await until(`return document.visibilityState === "visible"`, "the page to be shown again");
  assert.ok((await frames()).n > 0);
});
