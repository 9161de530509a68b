// The real SQL bridge for Node tests: a kithra-serve process with its own data folder, called over
// the same HTTP command channel a page uses (invoke key and Origin included).
import { spawn, type ChildProcess } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";

import type { Invoke } from "../../src/data/bridge";

export interface ServeBridge {
  url: string;
  /** The folder the process's data and state folders lie in. */
  root: string;
  dataDir: string;
  invoke: Invoke;
  stop(): Promise<void>;
}

const SERVE = process.env.KITHRA_SERVE ?? resolve(import.meta.dirname, "../../../build/kithra-serve");

/** The command channel of a running kithra-serve at `url`, called as its page calls it. */
export async function pageChannel(url: string): Promise<Invoke> {
  const origin = new URL(url).origin;
  const page = await (await fetch(url)).text();
  const key = /"invokeKey":"([0-9a-f]+)"/.exec(page)?.[1];
  const ipcBase = /"ipcBase":"([^"]+)"/.exec(page)?.[1];
  if (!key || !ipcBase) throw new Error("kithra-serve did not inject the start script");

  let next = 1;
  return async (cmd, args = {}) => {
    const id = next++;
    const res = await fetch(ipcBase + encodeURIComponent(cmd), {
      method: "POST",
      body: JSON.stringify(args),
      headers: {
        "Content-Type": "application/json",
        "Kithra-Callback": String(id),
        "Kithra-Error": String(id + 1),
        "Kithra-Invoke-Key": key,
        Origin: origin,
      },
    });
    const body = res.headers.get("Content-Type")?.startsWith("application/json")
      ? ((await res.json()) as unknown)
      : await res.text();
    if (res.headers.get("Kithra-Invoke-Status") !== "ok") throw body;
    return body;
  };
}

/**
 * A kithra-serve with a data folder of its own, or, given another one, a second process on that
 * one's folder (as a second start of the program is); the folder goes with the one that made it.
 */
export async function startServeBridge(shareWith?: ServeBridge): Promise<ServeBridge> {
  const root = shareWith?.root ?? mkdtempSync(join(tmpdir(), "kithra-it-"));
  const child: ChildProcess = spawn(SERVE, ["--port", "0"], {
    env: { ...process.env, XDG_DATA_HOME: join(root, "data"), XDG_STATE_HOME: join(root, "state") },
    stdio: ["ignore", "pipe", "inherit"],
  });
  const url = await new Promise<string>((resolveUrl, reject) => {
    child.once("exit", (code) => reject(new Error(`kithra-serve exited with ${code}`)));
    createInterface({ input: child.stdout! }).once("line", (line) => resolveUrl(line.trim()));
  });
  const invoke = await pageChannel(url);

  return {
    url,
    root,
    dataDir: join(root, "data", "com.brenmoor.kithra"),
    invoke,
    async stop() {
      // A process ended by a signal keeps a null exit code: ask for its signal too.
      if (child.exitCode === null && child.signalCode === null) {
        const exited = new Promise((r) => child.once("exit", r));
        child.kill("SIGTERM");
        await exited;
      }
      if (!shareWith) rmSync(root, { recursive: true, force: true });
    },
  };
}
