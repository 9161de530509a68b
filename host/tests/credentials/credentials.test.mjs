// The protected credential store through kithra-serve's command channel: a round trip against a
// real Secret Service (gnome-keyring on this test's session bus, run under dbus-run-session), and
// clear, immediate refusals where there is none.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync, mkdirSync, chmodSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";

import { startServe } from "../serve_harness.mjs";

function tempRoot() {
  const root = mkdtempSync(join(tmpdir(), "kithra-credentials-"));
  const runtime = join(root, "runtime");
  mkdirSync(runtime);
  chmodSync(runtime, 0o700);
  return { root, data: join(root, "data"), runtime };
}

// Starts kithra-serve with `env` and returns invoke(cmd, args) → {ok, value}.
async function serve(env) {
  const app = await startServe(env);
  async function invoke(cmd, args) {
    const res = await app.post(cmd, JSON.stringify(args));
    return { ok: res.headers.get("Kithra-Invoke-Status") === "ok", value: await res.json() };
  }
  return { invoke, stop: app.stop };
}

// Every file under `dir`, as bytes.
function filesUnder(dir) {
  const out = [];
  const walk = (d) => {
    for (const name of readdirSync(d)) {
      const p = join(d, name);
      if (statSync(p).isDirectory()) walk(p);
      else out.push({ path: p, bytes: readFileSync(p) });
    }
  };
  try {
    walk(dir);
  } catch {
    // no folder yet: nothing stored
  }
  return out;
}

describe("with a Secret Service", { skip: !process.env.DBUS_SESSION_BUS_ADDRESS && "needs dbus-run-session" }, () => {
  let dirs;
  let app;
  let env;

  before(async () => {
    dirs = tempRoot();
    env = { ...process.env, XDG_DATA_HOME: dirs.data, XDG_RUNTIME_DIR: dirs.runtime, HOME: dirs.root };
    // A fresh login keyring, created and unlocked with this password. The daemon ends with the bus.
    execFileSync("gnome-keyring-daemon", ["--unlock", "--components=secrets"], {
      env,
      input: "kithra-test-password",
      stdio: ["pipe", "ignore", "inherit"],
    });
    app = await serve(env);
  });

  after(() => {
    app?.stop();
    if (dirs) rmSync(dirs.root, { recursive: true, force: true });
  });

  test("get, set, replace and remove", async () => {
    const key = "sb-session";
    const steps = [
      ["plugin:credentials|get", { key }, { ok: true, value: null }],
      ["plugin:credentials|set", { key, value: '{"access_token":"tok-1","user":"ü"}' }, { ok: true, value: null }],
      ["plugin:credentials|get", { key }, { ok: true, value: '{"access_token":"tok-1","user":"ü"}' }],
      ["plugin:credentials|get", { key: "another" }, { ok: true, value: null }],
      ["plugin:credentials|set", { key, value: "tok-2" }, { ok: true, value: null }],
      ["plugin:credentials|get", { key }, { ok: true, value: "tok-2" }],
      ["plugin:credentials|remove", { key }, { ok: true, value: null }],
      ["plugin:credentials|get", { key }, { ok: true, value: null }],
      ["plugin:credentials|remove", { key }, { ok: true, value: null }],
    ];
    for (const [cmd, args, expected] of steps) {
      assert.deepEqual(await app.invoke(cmd, args), expected, `${cmd} ${JSON.stringify(args)}`);
    }
  });

  test("one keyring item per key, labelled for the user, and no value in the clear on disk", async () => {
    const secret = "passphrase-9f2c41";
    await app.invoke("plugin:credentials|set", { key: "kithra_e2ee_pass_u1", value: secret });
    await app.invoke("plugin:credentials|set", { key: "kithra_e2ee_pass_u1", value: secret });
    const found = execFileSync(
      "gdbus",
      [
        "call",
        "--session",
        "--dest",
        "org.freedesktop.secrets",
        "--object-path",
        "/org/freedesktop/secrets",
        "--method",
        "org.freedesktop.Secret.Service.SearchItems",
        "{'key': <'kithra_e2ee_pass_u1'>, 'xdg:schema': <'com.brenmoor.kithra.Credential'>}".replace(/<|>/g, ""),
      ],
      { env, encoding: "utf8" },
    );
    const items = [...found.matchAll(/objectpath '([^']+)'|'(\/org\/freedesktop\/secrets\/collection\/[^']+)'/g)].map(
      (m) => m[1] ?? m[2],
    );
    assert.equal(items.length, 1, found);
    const label = execFileSync(
      "gdbus",
      [
        "call",
        "--session",
        "--dest",
        "org.freedesktop.secrets",
        "--object-path",
        items[0],
        "--method",
        "org.freedesktop.DBus.Properties.Get",
        "org.freedesktop.Secret.Item",
        "Label",
      ],
      { env, encoding: "utf8" },
    );
    assert.match(label, /'Kithra: kithra_e2ee_pass_u1'/);
    for (const file of filesUnder(dirs.root)) {
      assert.equal(file.bytes.includes(Buffer.from(secret)), false, `${file.path} holds the value`);
    }
  });

  test("arguments are checked before the keyring is asked", async () => {
    const cases = [
      ["plugin:credentials|get", {}, "credentials get: `key` must be a non-empty text"],
      ["plugin:credentials|get", { key: "" }, "credentials get: `key` must be a non-empty text"],
      ["plugin:credentials|set", { key: "k" }, "credentials set: `value` must be a text"],
      ["plugin:credentials|set", { key: "k", value: 5 }, "credentials set: `value` must be a text"],
      ["plugin:credentials|remove", { key: 1 }, "credentials remove: `key` must be a non-empty text"],
    ];
    for (const [cmd, args, text] of cases) {
      assert.deepEqual(await app.invoke(cmd, args), { ok: false, value: text }, `${cmd} ${JSON.stringify(args)}`);
    }
  });
});

describe("without a Secret Service", () => {
  // Each command fails at once with a text the interface can show, so it falls back to memory.
  async function expectUnavailable(env, reason) {
    const app = await serve(env);
    try {
      for (const [cmd, args] of [
        ["plugin:credentials|get", { key: "k" }],
        ["plugin:credentials|set", { key: "k", value: "v" }],
        ["plugin:credentials|remove", { key: "k" }],
      ]) {
        assert.deepEqual(await app.invoke(cmd, args), {
          ok: false,
          value: `the system keyring is not available: ${reason}`,
        });
      }
    } finally {
      app.stop();
    }
  }

  test("no session bus at all", async () => {
    const dirs = tempRoot();
    try {
      const env = { ...process.env, XDG_DATA_HOME: dirs.data, XDG_RUNTIME_DIR: dirs.runtime };
      delete env.DBUS_SESSION_BUS_ADDRESS;
      await expectUnavailable(env, "no session bus");
    } finally {
      rmSync(dirs.root, { recursive: true, force: true });
    }
  });

  test("a session bus on which no keyring runs or can be started", async () => {
    const dirs = tempRoot();
    // The usual session bus without its service folders: nothing can be started on it.
    const config = join(dirs.root, "bus.conf");
    writeFileSync(
      config,
      readFileSync("/usr/share/dbus-1/session.conf", "utf8")
        .replace(/<standard_session_servicedirs\s*\/>/, "")
        .replace(/<servicedir>[^<]*<\/servicedir>/g, "")
        .replace(/<listen>[^<]*<\/listen>/, `<listen>unix:dir=${dirs.runtime}</listen>`),
    );
    const bus = spawn("dbus-daemon", [`--config-file=${config}`, "--nofork", "--print-address=1"], {
      stdio: ["ignore", "pipe", "ignore"],
    });
    try {
      const address = await new Promise((resolve) => {
        bus.stdout.setEncoding("utf8");
        bus.stdout.once("data", (chunk) => resolve(chunk.trim()));
      });
      await expectUnavailable(
        { ...process.env, XDG_DATA_HOME: dirs.data, XDG_RUNTIME_DIR: dirs.runtime, DBUS_SESSION_BUS_ADDRESS: address },
        "no Secret Service on the session bus",
      );
    } finally {
      bus.kill();
      rmSync(dirs.root, { recursive: true, force: true });
    }
  });
});
