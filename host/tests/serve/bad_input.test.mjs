// kithra-serve under bad input from this machine, sent as raw bytes: every request gets a clear
// refusal, nothing is held in memory, and ordinary requests are still answered afterwards.
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { connect } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { startServe } from "../serve_harness.mjs";

let app;
let child;
let root;

before(async () => {
  root = mkdtempSync(join(tmpdir(), "kithra-serve-input-"));
  app = await startServe({ ...process.env, XDG_DATA_HOME: join(root, "data"), XDG_STATE_HOME: join(root, "state") }, [
    "--max-body",
    String(8 << 20),
  ]);
  child = app.child;
});

after(() => {
  app?.stop();
  rmSync(root, { recursive: true, force: true });
});

const port = () => Number(new URL(app.origin).port);
const invoke = (cmd, body) => app.post(cmd, body);

async function stillAnswers() {
  const res = await invoke("plugin:app|name", "{}");
  assert.equal(await res.text(), '"Kithra"');
  assert.equal(child.exitCode, null);
  assert.equal(child.signalCode, null);
}

const residentKb = () => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${child.pid}/status`, "utf8"))[1]);

/** Sends raw bytes and resolves with what came back before the server closed or `waitMs` passed. */
function raw(bytes, waitMs = 3000) {
  return new Promise((resolve, reject) => {
    const socket = connect(port(), "127.0.0.1");
    let got = "";
    const timer = setTimeout(() => socket.destroy() && resolve(got), waitMs);
    socket.on("data", (d) => {
      got += d.toString("latin1");
      if (got.includes("\r\n\r\n")) socket.destroy();
    });
    socket.on("close", () => {
      clearTimeout(timer);
      resolve(got);
    });
    socket.on("error", (e) => (got ? resolve(got) : reject(e)));
    socket.write(bytes);
  });
}

test("deeply nested JSON gets a clear error from every parser, and the host lives on", async () => {
  const deep = "[".repeat(150000) + "]".repeat(150000);
  const cases = [
    [
      "plugin:sql|execute",
      `{"db":"sqlite:kithra.db","query":"SELECT ?","values":${deep}}`,
      /nest deeper than 128 levels/,
    ],
    ["plugin:path|basename", `{"path":${deep}}`, /nest deeper than 128 levels/],
    ["plugin:path|basename", '{"path":"/a/\\udc00"}', /takes an object of arguments: a string holds a lone surrogate/],
  ];
  for (const [cmd, body, error] of cases) {
    const res = await invoke(cmd, body);
    assert.equal(res.headers.get("Kithra-Invoke-Status"), "error", cmd);
    assert.match(await res.text(), error);
  }
  // Raw invalid UTF-8 bytes in a string.
  const res = await invoke(
    "plugin:path|basename",
    Buffer.from([...Buffer.from('{"path":"/a/'), 0xc3, 0x28, ...Buffer.from('"}')]),
  );
  assert.match(await res.text(), /Invalid encoding in string/);
  await stillAnswers();
});

test("a body over the limit is refused from its length, before it is read into memory", async () => {
  const before = residentKb();
  const head =
    `POST /__kithra_ipc/plugin%3Aapp%7Cname HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n` +
    `Content-Length: 400000000\r\n\r\n`;
  const answer = await raw(head + "x".repeat(1 << 20));
  assert.match(answer, /^HTTP\/1\.1 413 /);
  assert.ok(residentKb() - before < 50 * 1024, "the refused body was not kept");
  await stillAnswers();
});

test("slow clients trickling half-sent requests do not starve everyone else", { timeout: 30_000 }, async () => {
  const sockets = [];
  for (let i = 0; i < 24; i++) {
    const s = connect(port(), "127.0.0.1");
    s.on("error", () => {});
    s.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    sockets.push(s);
  }
  // A header line now and then, never the end of the request: each holds a worker for as long
  // as it likes. With too few workers the request below would wait for ever.
  const trickle = setInterval(() => sockets.forEach((s, i) => s.write(`X-Slow-${i}: 1\r\n`)), 1000);
  try {
    await stillAnswers();
  } finally {
    clearInterval(trickle);
    for (const s of sockets) s.destroy();
  }
});
