// A real CardDAV server for tests: Radicale on a free loopback port, with its own folder, one
// user in a plain htpasswd file, and an empty address book made the way a phone's first sync does.
import { spawn, type ChildProcess } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";

export interface Radicale {
  origin: string;
  user: string;
  password: string;
  /** The address book's URL. */
  book: string;
  /** A request as another client (a phone) makes it, with the user's credentials. */
  request(method: string, url: string, body?: string, headers?: Record<string, string>): Promise<Response>;
  /** Stops the server and removes its folder. */
  stop(): Promise<void>;
  /** Stops the server only, as an outage does; start() brings it back with its cards. */
  stopServer(): Promise<void>;
  start(): Promise<void>;
}

export function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const s = createServer();
    s.once("error", reject);
    s.listen(0, "127.0.0.1", () => {
      const port = (s.address() as { port: number }).port;
      s.close(() => resolve(port));
    });
  });
}

const MKCOL =
  '<?xml version="1.0" encoding="utf-8"?><mkcol xmlns="DAV:" xmlns:C="urn:ietf:params:xml:ns:carddav">' +
  "<set><prop><resourcetype><collection/><C:addressbook/></resourcetype><displayname>Phone</displayname></prop></set></mkcol>";

export async function startRadicale(user = "ana", password = "s3cret pass"): Promise<Radicale> {
  const dir = mkdtempSync(join(tmpdir(), "kithra-radicale-"));
  const port = await freePort();
  writeFileSync(join(dir, "users"), `${user}:${password}\n`);
  writeFileSync(
    join(dir, "config"),
    `[server]\nhosts = 127.0.0.1:${port}\n[auth]\ntype = htpasswd\nhtpasswd_filename = ${join(dir, "users")}\n` +
      `htpasswd_encryption = plain\n[storage]\nfilesystem_folder = ${join(dir, "collections")}\n` +
      `[rights]\ntype = owner_only\n[logging]\nlevel = warning\n`,
  );
  const origin = `http://127.0.0.1:${port}`;
  const auth = `Basic ${Buffer.from(`${user}:${password}`).toString("base64")}`;
  let child: ChildProcess | null = null;

  const request = (method: string, url: string, body?: string, headers: Record<string, string> = {}) =>
    fetch(new URL(url, origin), { method, body, headers: { Authorization: auth, ...headers } });

  const start = async () => {
    child = spawn("radicale", ["--config", join(dir, "config")], { stdio: ["ignore", "ignore", "inherit"] });
    const exited = new Promise<never>((_, reject) =>
      child!.once("exit", (code) => reject(new Error(`radicale exited with ${code}`))),
    );
    // Ready once it answers; until then connections are refused.
    for (;;) {
      const answer = await Promise.race([
        fetch(origin).then(
          () => true,
          () => false,
        ),
        exited,
      ]);
      if (answer) break;
      await new Promise((r) => setTimeout(r, 50));
    }
    exited.catch(() => undefined);
  };

  const stop = async () => {
    const c = child;
    child = null;
    if (c && c.exitCode === null && c.signalCode === null) {
      c.removeAllListeners("exit");
      const gone = new Promise((r) => c.once("exit", r));
      c.kill("SIGTERM");
      await gone;
    }
  };

  await start();
  const book = `${origin}/${user}/phone/`;
  const made = await request("MKCOL", book, MKCOL, { "Content-Type": "application/xml" });
  if (made.status !== 201) throw new Error(`MKCOL answered ${made.status}`);

  return {
    origin,
    user,
    password,
    book,
    request,
    start,
    stopServer: stop,
    async stop() {
      await stop();
      rmSync(dir, { recursive: true, force: true });
    },
  };
}
