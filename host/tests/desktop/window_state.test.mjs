// The window comes back where the user left it: real moves, resizes and closes under a window
// manager, and the .window-state.json they leave behind.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";

import { startKithra, tempHome, waitUntil, xdotool } from "./harness.mjs";

const FIELDS = ["width", "height", "x", "y", "prev_x", "prev_y", "maximized", "visible", "decorated", "fullscreen"];

// Where the window's client area is and how big it is, as the X server sees it.
function geometry(id) {
  const info = execFileSync("xwininfo", ["-id", id], { encoding: "utf8" });
  const n = (re) => Number(re.exec(info)[1]);
  return {
    x: n(/Absolute upper-left X:\s+(-?\d+)/),
    y: n(/Absolute upper-left Y:\s+(-?\d+)/),
    width: n(/Width: (\d+)/),
    height: n(/Height: (\d+)/),
  };
}

const pause = (ms) => new Promise((r) => setTimeout(r, ms));

// Polls until `read()` satisfies `ok`; returns the last reading either way.
async function settle(read, ok) {
  let value;
  await waitUntil(() => ok((value = read())), "the window to settle").catch(() => {});
  return value;
}

async function start(home) {
  const app = startKithra(home.env);
  await app.waitFor("page loaded");
  return { app, id: app.window() };
}

async function closeWithAltF4({ app, id }) {
  xdotool("windowactivate", "--sync", id);
  xdotool("key", "alt+F4");
  assert.deepEqual(await app.exited, { code: 0, signal: null });
}

const stateFile = (home) => join(home.dataFolder, ".window-state.json");

test("moved and resized, closed, started again: the same place and size", async () => {
  const home = tempHome();
  let run;
  try {
    run = await start(home);
    execFileSync("wmctrl", ["-i", "-r", run.id, "-e", "0,150,120,1000,700"]);
    const left = await settle(
      () => geometry(run.id),
      (g) => g.width === 1000 && g.height === 700 && g.x < 300,
    );
    assert.equal(left.width, 1000);
    assert.equal(left.height, 700);
    await closeWithAltF4(run);

    const text = readFileSync(stateFile(home), "utf8");
    const saved = JSON.parse(text);
    assert.deepEqual(Object.keys(saved), ["main"]);
    assert.deepEqual(Object.keys(saved.main), FIELDS);
    assert.equal(text, JSON.stringify(saved, null, 2), "two-space layout, no line break at the end");
    assert.deepEqual(
      { width: saved.main.width, height: saved.main.height, maximized: saved.main.maximized },
      { width: 1000, height: 700, maximized: false },
    );

    run = await start(home);
    await pause(300); // give the window manager time to move it, if it were to
    assert.deepEqual(geometry(run.id), left);
    await closeWithAltF4(run);
    assert.equal(readFileSync(stateFile(home), "utf8"), text, "nothing moved, nothing changed");
  } finally {
    run?.app.kill();
    home.remove();
  }
});

test("closed while maximized: comes back maximized, and un-maximizes to its last normal place", async () => {
  const home = tempHome();
  let run;
  try {
    run = await start(home);
    execFileSync("wmctrl", ["-i", "-r", run.id, "-e", "0,200,160,1100,720"]);
    const normal = await settle(
      () => geometry(run.id),
      (g) => g.width === 1100 && g.height === 720,
    );
    execFileSync("wmctrl", ["-i", "-r", run.id, "-b", "add,maximized_vert,maximized_horz"]);
    await settle(
      () => geometry(run.id),
      (g) => g.width > 1100,
    );
    await closeWithAltF4(run);
    const saved = JSON.parse(readFileSync(stateFile(home), "utf8")).main;
    assert.equal(saved.maximized, true);
    assert.deepEqual([saved.width, saved.height], [1100, 720]);

    run = await start(home);
    const props = execFileSync("xprop", ["-id", run.id, "_NET_WM_STATE"], { encoding: "utf8" });
    assert.match(props, /_NET_WM_STATE_MAXIMIZED_HORZ/);
    execFileSync("wmctrl", ["-i", "-r", run.id, "-b", "remove,maximized_vert,maximized_horz"]);
    assert.deepEqual(
      await settle(
        () => geometry(run.id),
        (g) => g.width === normal.width,
      ),
      normal,
      JSON.stringify(saved),
    );
  } finally {
    run?.app.kill();
    home.remove();
  }
});

test("a file whose entry lacks a field is ignored, then rewritten whole at exit", async () => {
  const home = tempHome();
  let run;
  try {
    mkdirSync(home.dataFolder, { recursive: true });
    const entry = {
      width: 1000,
      height: 700,
      x: 150,
      y: 120,
      prev_x: 150,
      prev_y: 120,
      maximized: false,
      visible: true,
      decorated: true,
    };
    writeFileSync(stateFile(home), JSON.stringify({ main: entry }, null, 2));
    run = await start(home);
    const g = geometry(run.id);
    assert.deepEqual([g.width, g.height], [1280, 820]);
    await closeWithAltF4(run);
    const saved = JSON.parse(readFileSync(stateFile(home), "utf8")).main;
    assert.deepEqual(Object.keys(saved), FIELDS);
    assert.deepEqual([saved.width, saved.height, saved.fullscreen], [1280, 820, false]);
  } finally {
    run?.app.kill();
    home.remove();
  }
});

test("a killed process leaves the file of the last clean exit", async () => {
  const home = tempHome();
  let run;
  try {
    run = await start(home);
    await closeWithAltF4(run);
    const before = readFileSync(stateFile(home), "utf8");
    run = await start(home);
    execFileSync("wmctrl", ["-i", "-r", run.id, "-e", "0,300,200,990,650"]);
    await settle(
      () => geometry(run.id),
      (g) => g.width === 990,
    );
    run.app.kill();
    await run.app.exited;
    assert.equal(readFileSync(stateFile(home), "utf8"), before);
    assert.ok(existsSync(stateFile(home)));
  } finally {
    run?.app.kill();
    home.remove();
  }
});
