// A computer for the journeys: its own home and XDG folders, its own session bus with an unlocked
// keyring (the system credential store), and a WebDriver that opens the real kithra window on it.
import { spawn } from "node:child_process";
import { chmodSync, mkdirSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { firstLine, onBus, removeTree, startDriver } from "../desktop/harness.mjs";
import { user } from "./user.mjs";

export async function startDevice(name) {
  const root = mkdtempSync(join(tmpdir(), `kithra-journeys-${name}-`));
  const runtime = join(root, "runtime");
  mkdirSync(runtime);
  chmodSync(runtime, 0o700);
  const env = {
    HOME: root,
    XDG_DATA_HOME: join(root, "data"),
    XDG_STATE_HOME: join(root, "state"),
    XDG_CONFIG_HOME: join(root, "config"),
    XDG_RUNTIME_DIR: runtime,
    // The interface in its default language, whatever the machine's.
    LANGUAGE: "",
    LC_ALL: "",
    LC_MESSAGES: "",
    LANG: "zh_CN.UTF-8",
  };
  const children = [];
  const own = (child) => (children.push(child), child);

  const bus = own(
    spawn(
      "dbus-daemon",
      ["--session", "--nofork", "--print-address=1", `--address=unix:path=${join(runtime, "bus")}`],
      {
        env: { ...process.env, ...env },
        stdio: ["ignore", "pipe", "ignore"],
      },
    ),
  );
  env.DBUS_SESSION_BUS_ADDRESS = (await firstLine(bus, "dbus-daemon")).trim();
  // A login keyring, created and unlocked with the password on its input.
  const keyring = own(
    spawn("gnome-keyring-daemon", ["--foreground", "--unlock", "--components=secrets"], {
      env: { ...process.env, ...env },
      stdio: ["pipe", "ignore", "ignore"],
    }),
  );
  keyring.stdin.end("kithra-journeys");
  await onBus(env, "org.freedesktop.secrets");

  const driver = await startDriver(env);
  let window = null;

  return {
    name,
    dataFolder: join(env.XDG_DATA_HOME, "com.brenmoor.kithra"),
    /** Starts kithra and waits for its page; answers the user at that window. */
    async open() {
      window = await driver.open();
      await window.waitForLoad();
      return user(window);
    },
    /** Closes the window, which ends kithra. */
    async close() {
      const w = window;
      window = null;
      await w?.close();
    },
    async remove() {
      await this.close().catch(() => {});
      driver.kill();
      for (const child of children.reverse()) if (child.exitCode === null) child.kill();
      removeTree(root);
    },
  };
}
