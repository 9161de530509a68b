// A second real CardDAV server for tests, since servers differ: Xandikos on a free loopback port
// with its own folder and the default address book it makes at start. It asks for no password
// (it is meant to sit behind a proxy that does), so only what passes between the two sides is
// tested against it.
import { spawn, type ChildProcess } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { freePort } from "./radicale";

export interface Xandikos {
  origin: string;
  book: string;
  request(method: string, url: string, body?: string, headers?: Record<string, string>): Promise<Response>;
  stop(): Promise<void>;
}

export async function startXandikos(): Promise<Xandikos> {
  const dir = mkdtempSync(join(tmpdir(), "kithra-xandikos-"));
  const port = await freePort();
  const origin = `http://127.0.0.1:${port}`;
  const child: ChildProcess = spawn("xandikos", ["--defaults", "-d", dir, "-l", "127.0.0.1", "-p", String(port)], {
    stdio: ["ignore", "ignore", "ignore"],
  });
  const exited = new Promise<never>((_, reject) =>
    child.once("exit", (code) => reject(new Error(`xandikos exited with ${code}`))),
  );
  exited.catch(() => undefined);
  for (;;) {
    const up = await Promise.race([
      fetch(origin).then(
        () => true,
        () => false,
      ),
      exited,
    ]);
    if (up) break;
    await new Promise((r) => setTimeout(r, 50));
  }
  return {
    origin,
    book: `${origin}/user/contacts/addressbook/`,
    request: (method, url, body, headers = {}) => fetch(new URL(url, origin), { method, body, headers }),
    async stop() {
      if (child.exitCode === null && child.signalCode === null) {
        child.removeAllListeners("exit");
        const gone = new Promise((r) => child.once("exit", r));
        child.kill("SIGTERM");
        await gone;
      }
      rmSync(dir, { recursive: true, force: true });
    },
  };
}
