// The real window: size, limits, exit code, and what a plain start leaves on disk.
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { existsSync, readdirSync } from "node:fs";
import { test } from "node:test";

import { KITHRA, startKithra, tempHome, waitUntil, windowSize, xdotool } from "./harness.mjs";

test("opens a Kithra window of 1280 × 820 that cannot be made smaller than 940 × 600, and closing exits 0", async () => {
  const home = tempHome();
  const app = startKithra(home.env);
  try {
    await app.waitFor("page loaded");
    const id = app.window();
    assert.deepEqual(windowSize(id), { width: 1280, height: 820 });

    // Ask for less than the minimum; the window stops at its limit (no --sync: it never gets there).
    xdotool("windowsize", id, "500", "400");
    const shrunk = await waitUntil(() => {
      const now = windowSize(id);
      return now.width !== 1280 && now;
    }, "the window to take the new size");
    assert.ok(shrunk.width >= 940 && shrunk.height >= 600, `shrunk to ${JSON.stringify(shrunk)}`);

    // A plain start writes only the interface's database into the data folder (local use needs
    // it at once); the web view's profile lives elsewhere.
    const written = existsSync(home.dataFolder) ? readdirSync(home.dataFolder) : [];
    assert.deepEqual(
      written.filter((f) => !/^kithra\.db(-wal|-shm)?$/.test(f)),
      [],
    );

    // Alt+F4 asks the window manager to close the window, as a user would.
    xdotool("windowactivate", "--sync", id);
    xdotool("key", "alt+F4");
    assert.deepEqual(await app.exited, { code: 0, signal: null });
  } finally {
    app.kill();
    home.remove();
  }
});

test("can be maximized", async () => {
  const home = tempHome();
  const app = startKithra(home.env);
  try {
    await app.waitFor("page loaded");
    const id = app.window();
    const before = windowSize(id);
    execFileSync("wmctrl", ["-i", "-r", id, "-b", "add,maximized_vert,maximized_horz"]);
    const after = await waitUntil(() => {
      const now = windowSize(id);
      return now.width !== before.width && now;
    }, "the window to be maximized").catch(() => windowSize(id));
    assert.ok(after.width > before.width && after.height > before.height, JSON.stringify({ before, after }));
  } finally {
    app.kill();
    home.remove();
  }
});

test("a start that cannot open a window ends with a message on stderr", async () => {
  const home = tempHome();
  try {
    const result = spawnSync(KITHRA, [], {
      env: { ...process.env, ...home.env, DISPLAY: "", WAYLAND_DISPLAY: "" },
      encoding: "utf8",
      timeout: 20000,
    });
    assert.equal(result.status, 1);
    assert.match(result.stderr, /^kithra: cannot open a display/m);
  } finally {
    home.remove();
  }
});
