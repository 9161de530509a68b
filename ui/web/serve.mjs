#!/usr/bin/env node
// A small static server for the interface built by `make web`, on this machine only: for trying
// the browser edition and for the tests. Usage: serve.mjs [--root DIR] [--port N] (0 = any free
// port). Its first line of output is its address.
import { createReadStream } from "node:fs";
import { readFile, realpath, stat } from "node:fs/promises";
import { createServer } from "node:http";
import { resolve, sep } from "node:path";
import { parseArgs } from "node:util";

import { pagePolicy, policyHeader } from "./contentPolicy.mjs";
import { contentType, fileFor } from "./staticFiles.mjs";

const HOST = "127.0.0.1";

function options() {
  const { values } = parseArgs({
    options: { root: { type: "string", default: "build/web" }, port: { type: "string", default: "4173" } },
  });
  const port = Number(values.port);
  if (!Number.isInteger(port) || port < 0 || port > 65535) {
    throw new Error(`--port must be a whole number from 0 to 65535, not ${JSON.stringify(values.port)}`);
  }
  return { root: resolve(values.root), port };
}

/** The file to send, or null: a regular file that, with its links followed, still lies in root. */
async function servable(root, file) {
  try {
    const real = await realpath(file);
    if (!real.startsWith(root + sep)) return null;
    return (await stat(real)).isFile() ? real : null;
  } catch {
    return null;
  }
}

async function answer(root, policy, req, res) {
  const headers = {
    "x-content-type-options": "nosniff",
    "referrer-policy": "no-referrer",
    "content-security-policy": policy,
  };
  if (req.method !== "GET" && req.method !== "HEAD") {
    res.writeHead(405, { ...headers, allow: "GET, HEAD" }).end();
    return;
  }
  const named = fileFor(root, req.url ?? "/");
  const file = named.file ? await servable(root, named.file) : null;
  if (!file) {
    res.writeHead(named.error ? 400 : 404, { ...headers, "content-type": "text/plain; charset=utf-8" });
    res.end(named.error ?? "not found");
    return;
  }
  // Built assets carry a hash in their names; the page itself must always be asked for again.
  const cache = file.includes(`${sep}assets${sep}`) ? "public, max-age=31536000, immutable" : "no-cache";
  res.writeHead(200, { ...headers, "content-type": contentType(file), "cache-control": cache });
  if (req.method === "HEAD") res.end();
  else createReadStream(file).pipe(res);
}

async function main() {
  const { root, port } = options();
  const rootReal = await realpath(root).catch(() => null);
  if (!rootReal || !(await stat(resolve(rootReal, "index.html")).catch(() => null))) {
    throw new Error(`${root} holds no built interface (index.html): run \`make web\` first, or pass --root`);
  }
  // The policy the interface was built with, which a header can add to: no page may frame it.
  const policy = policyHeader(pagePolicy(await readFile(resolve(rootReal, "index.html"), "utf8")));
  const server = createServer((req, res) => {
    answer(rootReal, policy, req, res).catch((e) => {
      console.error(e);
      if (!res.headersSent) res.writeHead(500);
      res.end();
    });
  });
  await new Promise((ok, fail) => {
    server.once("error", fail);
    server.listen(port, HOST, ok);
  });
  console.log(`http://${HOST}:${server.address().port}/`);
  for (const signal of ["SIGINT", "SIGTERM"]) process.once(signal, () => server.close(() => process.exit(0)));
}

main().catch((e) => {
  console.error(`web-serve: ${e instanceof Error ? e.message : e}`);
  process.exit(1);
});
