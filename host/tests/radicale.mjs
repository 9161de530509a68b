// A real CardDAV server for tests and benchmarks: Radicale on a free loopback port, with its own
// folder, one user in a plain htpasswd file, and an empty address book made the way a phone's first
// sync does. The window's tests, the benchmarks and the interface's integration tests all use this.
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { freePort } from "./desktop/harness.mjs";

export { freePort };

const MKCOL =
  '<?xml version="1.0" encoding="utf-8"?><mkcol xmlns="DAV:" xmlns:C="urn:ietf:params:xml:ns:carddav">' +
  "<set><prop><resourcetype><collection/><C:addressbook/></resourcetype><displayname>Phone</displayname></prop></set></mkcol>";

export async function startRadicale(user = "ana", password = "s3cret pass") {
  const dir = mkdtempSync(join(tmpdir(), "kithra-radicale-"));
  const port = await freePort();
  const storage = join(dir, "collections");
  writeFileSync(join(dir, "users"), `${user}:${password}\n`);
  writeFileSync(
    join(dir, "config"),
    `[server]\nhosts = 127.0.0.1:${port}\n[auth]\ntype = htpasswd\nhtpasswd_filename = ${join(dir, "users")}\n` +
      `htpasswd_encryption = plain\n[storage]\nfilesystem_folder = ${storage}\n` +
      `[rights]\ntype = owner_only\n[logging]\nlevel = warning\n`,
  );
  const origin = `http://127.0.0.1:${port}`;
  const auth = `Basic ${Buffer.from(`${user}:${password}`).toString("base64")}`;
  let child = null;

  const request = (method, url, body, headers = {}) =>
    fetch(new URL(url, origin), { method, body, headers: { Authorization: auth, ...headers } });

  const start = async () => {
    child = spawn("radicale", ["--config", join(dir, "config")], { stdio: ["ignore", "ignore", "inherit"] });
    const exited = new Promise((_, reject) =>
      child.once("exit", (code) => reject(new Error(`radicale exited with ${code}`))),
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
    folder: join(storage, "collection-root", user, "phone"),
    request,
    start,
    stopServer: stop,
    async stop() {
      await stop();
      rmSync(dir, { recursive: true, force: true });
    },
  };
}
