// The host's word on a server the page could not reach, through kithra-serve's real relay
// (libsoup): a self-signed certificate is told apart from a port where nobody listens, and a
// server that answers gives its status and nothing more.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer as createHttps, type Server } from "node:https";
import { createServer as createHttp } from "node:http";
import type { AddressInfo } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, expect, test } from "vitest";

import { reachServer } from "../../src/data/carddav/hostTransport";
import { freePort } from "./radicale";
import { startServeBridge, type ServeBridge } from "./serveBridge";

let serve: ServeBridge;
let dir: string;
const servers: Server[] = [];

const listen = (server: Server) =>
  new Promise<string>((ready) => {
    servers.push(server);
    server.listen(0, "127.0.0.1", () => ready(String((server.address() as AddressInfo).port)));
  });

beforeAll(async () => {
  serve = await startServeBridge();
  dir = mkdtempSync(join(tmpdir(), "kithra-reach-"));
  execFileSync(
    "openssl",
    [
      "req",
      "-x509",
      "-newkey",
      "rsa:2048",
      "-nodes",
      "-days",
      "2",
      "-subj",
      "/CN=127.0.0.1",
      "-addext",
      "subjectAltName=IP:127.0.0.1",
      "-keyout",
      join(dir, "key.pem"),
      "-out",
      join(dir, "cert.pem"),
    ],
    { stdio: "ignore" },
  );
});

afterAll(async () => {
  for (const s of servers) s.close();
  await serve?.stop();
  rmSync(dir, { recursive: true, force: true });
});

test("a refused certificate, nobody there, and a server that answers", async () => {
  const tls = createHttps(
    { key: readFileSync(join(dir, "key.pem")), cert: readFileSync(join(dir, "cert.pem")) },
    (_, res) => res.end('{"name":"kithra-auth"}'),
  );
  const plain = createHttp((_, res) => res.writeHead(204).end("not for the page"));
  const tlsPort = await listen(tls);
  const plainPort = await listen(plain as unknown as Server);

  expect(await reachServer(serve.invoke, `https://127.0.0.1:${tlsPort}/auth/v1/health`)).toBe("certificate");
  expect(await reachServer(serve.invoke, `http://127.0.0.1:${await freePort()}/auth/v1/health`)).toBe("unreachable");
  expect(await reachServer(serve.invoke, `http://127.0.0.1:${plainPort}/auth/v1/health`)).toBeNull();
  expect(await serve.invoke("plugin:carddav|reach", { url: `http://127.0.0.1:${plainPort}/` })).toEqual({
    status: 204,
  });
  // Only http(s), and plain http only to this machine.
  await expect(serve.invoke("plugin:carddav|reach", { url: "http://kithra.example.org/" })).rejects.toMatch(
    /plain http/,
  );
});
