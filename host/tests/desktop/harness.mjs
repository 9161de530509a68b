// Drives the real `kithra` window for tests: plain starts (stderr watched, X window found with
// xdotool) and WebDriver sessions through WebKitWebDriver.
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";

export const KITHRA = process.env.KITHRA_BIN ?? new URL("../../../build/kithra", import.meta.url).pathname;

/**
 * How long a test waits for the window to reach a state before it fails. Generous on purpose: a
 * busy or freshly booted machine (caches cold, another build beside it) is slow, never wrong.
 */
export const WAIT_MS = Number(process.env.KITHRA_TEST_WAIT_MS) || 60_000;

export const pause = (ms) => new Promise((r) => setTimeout(r, ms));

/**
 * Asks `check` until it answers something true and returns that answer; fails naming `what` when
 * `ms` pass first. A check that throws counts as not yet (a page that is still loading).
 */
export async function waitUntil(check, what, ms = WAIT_MS) {
  const deadline = Date.now() + ms;
  let failure = null;
  for (;;) {
    const value = await Promise.resolve()
      .then(check)
      .catch((error) => ((failure = error), null));
    if (value) return value;
    if (Date.now() > deadline) {
      throw new Error(`waited in vain for ${what}${failure ? ` (last: ${failure.message})` : ""}`);
    }
    await pause(50);
  }
}

export function tempHome() {
  const root = mkdtempSync(join(tmpdir(), "kithra-desktop-"));
  return {
    root,
    env: { XDG_DATA_HOME: join(root, "data"), XDG_STATE_HOME: join(root, "state") },
    dataFolder: join(root, "data", "com.brenmoor.kithra"),
    remove: () => removeTree(root),
  };
}

// The web view's helper processes outlive a killed window by a moment and may still be writing
// their profile while it goes: remove the whole tree again until nothing new appears in it.
export function removeTree(path) {
  for (let attempt = 1; ; attempt++) {
    try {
      rmSync(path, { recursive: true, force: true });
      return;
    } catch (error) {
      if (error.code !== "ENOTEMPTY" || attempt === 100) throw error;
      Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 100);
    }
  }
}

/** The first line a started helper prints; fails if it exits first. */
export function firstLine(child, what) {
  return new Promise((resolve, reject) => {
    child.once("exit", (code) => reject(new Error(`${what} exited with ${code}`)));
    createInterface({ input: child.stdout }).once("line", resolve);
  });
}

/** Waits until a service has its name on the session bus that `env` names. */
export async function onBus(env, service) {
  await waitUntil(() => {
    const names = execFileSync(
      "gdbus",
      [
        "call",
        "--session",
        "--dest",
        "org.freedesktop.DBus",
        "--object-path",
        "/org/freedesktop/DBus",
        "--method",
        "org.freedesktop.DBus.ListNames",
      ],
      { env: { ...process.env, ...env }, encoding: "utf8" },
    );
    return names.includes(`'${service}'`);
  }, `${service} on the session bus`);
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on("error", reject);
  });
}

export function xdotool(...args) {
  return execFileSync("xdotool", args, { encoding: "utf8" }).trim();
}

// Inner size of an X window, from xwininfo (the client area, without the frame).
export function windowSize(id) {
  const info = execFileSync("xwininfo", ["-id", id], { encoding: "utf8" });
  return {
    width: Number(/Width: (\d+)/.exec(info)[1]),
    height: Number(/Height: (\d+)/.exec(info)[1]),
  };
}

// Starts kithra as a user would, with debug logging so the test sees when the page has loaded.
export function startKithra(env, binary = KITHRA) {
  const child = spawn(binary, [], {
    env: { ...process.env, ...env, G_MESSAGES_DEBUG: "Kithra" },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let log = "";
  const waiters = [];
  // GLib writes debug lines to stdout and warnings to stderr: watch both.
  for (const stream of [child.stdout, child.stderr]) {
    stream.setEncoding("utf8");
    stream.on("data", (chunk) => {
      log += chunk;
      for (const w of [...waiters])
        if (log.includes(w.text)) {
          waiters.splice(waiters.indexOf(w), 1);
          w.resolve();
        }
    });
  }
  const exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal })));
  return {
    child,
    exited,
    log: () => log,
    waitFor(text) {
      if (log.includes(text)) return Promise.resolve();
      return new Promise((resolve, reject) => {
        waiters.push({ text, resolve });
        exited.then(({ code }) => reject(new Error(`kithra exited (${code}) before "${text}":\n${log}`)));
      });
    },
    // The X window of this process.
    window() {
      return xdotool("search", "--sync", "--onlyvisible", "--pid", String(child.pid), "--name", "^Kithra$").split(
        "\n",
      )[0];
    },
    kill() {
      if (child.exitCode === null) child.kill("SIGKILL");
    },
  };
}

// A WebKitWebDriver that starts kithra windows with `env`; each `open()` is a new kithra process,
// so that one driver can see a program closed and started again.
export async function startDriver(env, binary = KITHRA) {
  const port = await freePort();
  const driver = spawn("WebKitWebDriver", [`--port=${port}`], {
    env: { ...process.env, ...env, KITHRA_AUTOMATION: "1" },
    stdio: "ignore",
  });
  const base = `http://127.0.0.1:${port}`;
  await waitUntil(async () => (await fetch(`${base}/status`)).ok, "WebKitWebDriver to start");
  async function call(method, path, body) {
    const res = await fetch(`${base}${path}`, {
      method,
      headers: { "Content-Type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = await res.json();
    if (!res.ok) throw new Error(`${method} ${path}: ${JSON.stringify(json.value)}`);
    return json.value;
  }
  return {
    async open() {
      const created = await call("POST", "/session", {
        capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary, args: [] } } },
      });
      return session(call, created.sessionId);
    },
    /** The process id of the driver; the kithra processes it starts are its children. */
    pid: driver.pid,
    kill: () => driver.kill(),
  };
}

function session(call, id) {
  const s = {
    get: (path) => call("GET", `/session/${id}${path}`),
    post: (path, body) => call("POST", `/session/${id}${path}`, body),
    execute: (script, ...args) => call("POST", `/session/${id}/execute/sync`, { script, args }),
    // `script` gets `done` as its last argument.
    executeAsync: (script, ...args) => call("POST", `/session/${id}/execute/async`, { script, args }),
    async waitForLoad() {
      await waitUntil(async () => (await s.execute("return document.readyState")) === "complete", "the page to load");
    },
    // Ends the window (and its kithra process).
    close: () => call("DELETE", `/session/${id}`),
  };
  return s;
}

// One WebDriver session on a fresh kithra process (`binary`: another build of it).
export async function startSession(env, binary = KITHRA) {
  const driver = await startDriver(env, binary);
  const s = await driver.open();
  return {
    ...s,
    async close() {
      try {
        await s.close();
      } finally {
        driver.kill();
      }
    },
  };
}

/** A session bus of the test's own, its socket in `folder`: its process and the environment naming it. */
export async function privateBus(folder) {
  const bus = spawn(
    "dbus-daemon",
    ["--session", "--nofork", "--print-address=1", `--address=unix:path=${join(folder, "bus")}`],
    { stdio: ["ignore", "pipe", "ignore"] },
  );
  return { bus, env: { DBUS_SESSION_BUS_ADDRESS: (await firstLine(bus, "dbus-daemon")).trim() } };
}

/** Ctrl + `key` pressed in the session's window, as the keyboard sends it. */
export function pressControl(session, key) {
  return session.post("/actions", {
    actions: [
      {
        type: "key",
        id: "keyboard",
        actions: [
          { type: "keyDown", value: "\uE009" },
          { type: "keyDown", value: key },
          { type: "keyUp", value: key },
          { type: "keyUp", value: "\uE009" },
        ],
      },
    ],
  });
}
