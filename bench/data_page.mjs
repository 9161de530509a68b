#!/usr/bin/env node
// The interface's data layer (LocalDataSource over the real SQL bridge, sync through the real
// cloud client) run as page script: in the real desktop window (WebKitGTK through WebKitWebDriver;
// needs a display, see scripts/with-xvfb.sh) and in Chromium against kithra-serve.
//
//   data.read_local_10k      ms for readLocal of 10,000 contacts, 20 tags and 2,000 reminders
//   data.update_contact      ms for one updateContact({notes}); the source is in mode "local", so
//                            the background pass it starts returns before doing anything
//   (both also with the suffix ".chromium")
//   sync.push_10k            s for the first pass of a store holding 10,000 new contacts of a new
//                            account (the push, then the pass's pull, which brings the same rows back)
//   sync.pull_10k            s for the first pass of an empty store on a second data folder (a second
//                            kithra-serve and page, signed in to the same account)
//   sync.idle_pass           ms for a pass with nothing to push or pull (10,000 contacts in the store),
//                            in the real window (also with the suffix ".chromium")
//   sync.push_10k_e2ee       sync.push_10k with encryption on, against sync.push_10k
// The sync measures run in Chromium, the idle pass also in the window, with a throwaway local
// cloud (node cloud/dist/server/main.js) at the interface's built-in address.
//
// The page script is bench/data/entry.ts, bundled here with Vite into build/bench/data-page/; it
// never enters ui/dist. Medians of several runs after a warm-up.
//
// usage: node bench/data_page.mjs [--only desktop|chromium|sync] [--runs N] [--results FILE]
import { spawn } from "node:child_process";
import { chmodSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath, pathToFileURL } from "node:url";

import { mergeResults, met } from "./results.mjs";

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), "..");

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
};
const only = option("--only", null);
const RUNS = Number(option("--runs", process.env.KITHRA_BENCH_RUNS || 5));
const resultsFile = option("--results", join(ROOT, "build/bench/results.json"));
const KITHRA = option("--kithra", join(ROOT, "build/kithra"));
const SERVE = option("--serve", join(ROOT, "build/kithra-serve"));

const USER = "dev-2b7e1516-28ae-4d2a-a6ab-f7158809cf4f";
const FILL = { contacts: 10_000, tags: 20, reminders: 2_000 };
// Enough runs that the median of one run compares with the next on a shared machine.
const READ = { warmup: 3, runs: 25 };
const UPDATE = { warmup: 10, runs: 31 };

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const r3 = (x) => Math.round(x * 1000) / 1000;

async function bundle() {
  const { build } = await import(pathToFileURL(join(ROOT, "ui/node_modules/vite/dist/node/index.js")).href);
  const defaults = JSON.parse(readFileSync(join(ROOT, "cloud/local-defaults.json"), "utf8"));
  const setting = (name) => JSON.stringify(process.env[name] || defaults[name]);
  const outDir = join(ROOT, "build/bench/data-page");
  await build({
    configFile: false,
    root: join(ROOT, "ui"),
    logLevel: "warn",
    define: {
      "import.meta.env.KITHRA_SUPABASE_URL": setting("KITHRA_SUPABASE_URL"),
      "import.meta.env.KITHRA_SUPABASE_ANON_KEY": setting("KITHRA_SUPABASE_ANON_KEY"),
    },
    build: {
      outDir,
      emptyOutDir: true,
      minify: false,
      lib: {
        entry: join(ROOT, "bench/data/entry.ts"),
        formats: ["iife"],
        name: "KithraDataBench",
        fileName: () => "data-bench.js",
      },
    },
  });
  return readFileSync(join(outDir, "data-bench.js"), "utf8");
}

function tempHome() {
  const root = mkdtempSync(join(tmpdir(), "kithra-bench-"));
  return {
    env: { XDG_DATA_HOME: join(root, "data"), XDG_STATE_HOME: join(root, "state") },
    remove: () => rmSync(root, { recursive: true, force: true }),
  };
}

function check(label, ok, detail) {
  if (!ok) throw new Error(`${label}: ${JSON.stringify(detail)}`);
}

// The local measures, whatever the page: `call(name, ...args)` runs window.__kithraBench[name].
async function localMeasures(call) {
  await call("open");
  await call("quiet");
  await call("fill", USER, FILL);
  const read = await call("readLocalRuns", USER, READ.warmup, READ.runs);
  check(
    "readLocal",
    read.counts.contacts === 10_000 && read.counts.categories === 20 && read.counts.reminders === 2_000,
    read.counts,
  );
  const update = await call("updateRuns", USER, UPDATE.warmup, UPDATE.runs);
  check("updateContact", update.changed > 0, update);
  return { read, update };
}

/** The page script in the real window, on a fresh data folder: `call` as in localMeasures. */
async function windowPage(code) {
  process.env.KITHRA_BIN = KITHRA;
  const { startSession } = await import(join(ROOT, "host/tests/desktop/harness.mjs"));
  const home = tempHome();
  const session = await startSession(home.env);
  const close = async () => {
    await session.close();
    home.remove();
  };
  try {
    await session.waitForLoad();
    await session.post("/timeouts", { script: 300_000 });
    const injected = await session.execute(`${code}\nreturn typeof window.__kithraBench`);
    if (injected !== "object") throw new Error(`the page script did not load (${injected})`);
  } catch (e) {
    await close();
    throw e;
  }
  const call = async (name, ...callArgs) => {
    const answer = await session.executeAsync(
      `const done = arguments[arguments.length - 1];
       const [name, args] = arguments;
       Promise.resolve().then(() => window.__kithraBench[name](...args)).then(
         (value) => done({ value: value === undefined ? null : value }),
         (e) => done({ failed: String((e && e.stack) || e) }));`,
      name,
      callArgs,
    );
    if (answer.failed) throw new Error(`${name}: ${answer.failed}`);
    return answer.value;
  };
  return { call, close };
}

async function inDesktopWindow(code) {
  const page = await windowPage(code);
  try {
    return await localMeasures(page.call);
  } finally {
    await page.close();
  }
}

function startServe() {
  const home = tempHome();
  const server = spawn(SERVE, ["--port", "0"], {
    stdio: ["ignore", "pipe", "inherit"],
    env: { ...process.env, ...home.env },
  });
  const url = new Promise((ok, fail) => {
    createInterface({ input: server.stdout }).once("line", (line) => ok(line.trim()));
    server.once("exit", (code) => fail(new Error(`kithra-serve exited (${code})`)));
  });
  return {
    url,
    stop() {
      server.kill("SIGTERM");
      home.remove();
    },
  };
}

async function launchChromium() {
  const require = createRequire(join(ROOT, "ui/package.json"));
  const { chromium } = require("playwright-core");
  return chromium.launch({
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
    args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking"],
  });
}

async function benchPage(browser, code, url) {
  // The measuring script goes into the page as a script of its own, which the page's content
  // policy would refuse.
  const page = await browser.newPage({ bypassCSP: true });
  page.on("pageerror", (e) => console.error(`page error: ${e.message}`));
  await page.goto(url);
  await page.addScriptTag({ content: code });
  return async (name, ...callArgs) => page.evaluate(([n, a]) => window.__kithraBench[n](...a), [name, callArgs]);
}

async function inChromium(code) {
  const serve = startServe();
  try {
    const browser = await launchChromium();
    try {
      return await localMeasures(await benchPage(browser, code, await serve.url));
    } finally {
      await browser.close();
    }
  } finally {
    serve.stop();
  }
}

async function startCloud() {
  const dir = mkdtempSync(join(tmpdir(), "kithra-bench-cloud-"));
  // The cluster runs as the postgres user, who must be able to pass through.
  chmodSync(dir, 0o711);
  const child = spawn("node", [join(ROOT, "cloud/dist/server/main.js")], {
    env: {
      ...process.env,
      KITHRA_CLOUD_DIR: join(dir, "instance"),
      // The address the interface is built for: the window's content policy lets its page connect
      // to no other cloud (scripts/bench.sh runs this in a private network where it can).
      KITHRA_CLOUD_PORT: "54321",
      KITHRA_CLOUD_AUTH_RATE: "100000",
      KITHRA_CLOUD_ATTEMPTS_PER_EMAIL: "100000",
      KITHRA_CLOUD_ATTEMPTS_PER_ADDRESS: "100000",
    },
    stdio: ["ignore", "pipe", "inherit"],
  });
  const found = {};
  await new Promise((ok, fail) => {
    child.once("exit", (code) => fail(new Error(`the local cloud exited with ${code}`)));
    createInterface({ input: child.stdout }).on("line", (line) => {
      const m = /^(KITHRA_SUPABASE_URL|KITHRA_SUPABASE_ANON_KEY)=(.*)$/.exec(line);
      if (m) found[m[1]] = m[2];
      if (found.KITHRA_SUPABASE_URL && found.KITHRA_SUPABASE_ANON_KEY) ok();
    });
  });
  return {
    url: found.KITHRA_SUPABASE_URL,
    anonKey: found.KITHRA_SUPABASE_ANON_KEY,
    async stop() {
      if (child.exitCode === null) {
        const exited = new Promise((r) => child.once("exit", r));
        child.kill("SIGTERM");
        await exited;
      }
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

// Where a pass's time went: waiting on the cloud, waiting on the bridge (its commands are requests
// too, over HTTP to kithra-serve or the window's own scheme), and the page's own work (JSON,
// sealing, building statements).
function split(pass) {
  const sum = (qs) => Math.round(qs.reduce((total, q) => total + q.ms, 0));
  const isBridge = (q) => q.what.includes("/__kithra_ipc/") || q.what.includes("/plugin%3A");
  const cloud = pass.wire.filter((q) => !isBridge(q));
  const bridge = pass.wire.filter(isBridge);
  const calls = cloud
    .filter((q) => q.ms > 20)
    .map((q) => `${q.what} ${Math.round(q.ms)}`)
    .join(", ");
  const page = Math.round(pass.ms) - sum(cloud) - sum(bridge);
  return `${Math.round(pass.ms)} ms = cloud ${sum(cloud)} (${calls}) + bridge ${sum(bridge)} in ${bridge.length} calls + page ${page}`;
}

// Idle passes of a store that holds 10,000 contacts, all in the cloud already: `count` of them,
// each checked to have found nothing to do.
async function idlePasses(page, userId, count) {
  const passes = [];
  for (let i = 0; i < count; i++) {
    const pass = await page("timedPass", userId);
    check("idle pass", !pass.pulled && pass.pending === 0, pass);
    passes.push(pass);
  }
  return passes;
}

async function syncMeasures(code) {
  const cloud = await startCloud();
  const serveA = startServe();
  const serveB = startServe();
  const browser = await launchChromium();
  const desktop = await windowPage(code);
  try {
    const A = await benchPage(browser, code, await serveA.url);
    const B = await benchPage(browser, code, await serveB.url);
    // The window's account, pushed once: its idle passes are measured between the runs below.
    const W = desktop.call;
    await W("quiet");
    const windowUser = await W("signUp", cloud.url, cloud.anonKey);
    await W("resetStore");
    await W("fill", windowUser.userId, { contacts: 10_000, tags: 0, reminders: 0 });
    check("window push", (await W("timedPass", windowUser.userId)).pending === 0, "contacts left unsynchronised");
    const push = [];
    const pull = [];
    const idle = [];
    const idleWindow = [];
    const sealed = [];
    // Run 0 warms up both pages, the cloud's connections and its query plans; it is not counted.
    for (let run = 0; run <= RUNS; run++) {
      const { userId, email } = await A("signUp", cloud.url, cloud.anonKey);
      await A("resetStore");
      await A("fill", userId, { contacts: 10_000, tags: 0, reminders: 0 });
      const pushed = await A("timedPass", userId);
      check("push", pushed.pending === 0 && pushed.contacts === 10_000, pushed);

      await B("signIn", cloud.url, cloud.anonKey, email);
      await B("resetStore");
      const pulled = await B("timedPass", userId);
      check("pull", pulled.pulled && pulled.contacts === 10_000, pulled);

      const idles = await idlePasses(A, userId, 5);
      const windowIdles = await idlePasses(W, windowUser.userId, 5);

      const e2ee = await A("signUp", cloud.url, cloud.anonKey);
      await A("resetStore");
      await A("enableE2EE", e2ee.userId, "密语-bench-1");
      await A("fill", e2ee.userId, { contacts: 10_000, tags: 0, reminders: 0 });
      const pushedSealed = await A("timedPass", e2ee.userId);
      check("sealed push", pushedSealed.pending === 0 && pushedSealed.sealed, pushedSealed);

      const tag = run === 0 ? "warm-up" : `run ${run}`;
      console.log(`  ${tag}: push ${split(pushed)}`);
      console.log(`  ${tag}: pull ${split(pulled)}`);
      console.log(`  ${tag}: sealed push ${split(pushedSealed)}`);
      console.log(`  ${tag}: idle ${idles.map((p) => p.ms.toFixed(1)).join(" ")} ms; the last: ${split(idles.at(-1))}`);
      console.log(
        `  ${tag}: idle in the window ${windowIdles.map((p) => p.ms.toFixed(1)).join(" ")} ms; ` +
          `the last: ${split(windowIdles.at(-1))}`,
      );
      if (run === 0) continue;
      push.push(pushed.ms);
      pull.push(pulled.ms);
      idle.push(...idles.map((p) => p.ms));
      idleWindow.push(...windowIdles.map((p) => p.ms));
      sealed.push(pushedSealed.ms);
    }
    return {
      push: median(push),
      pull: median(pull),
      idle: median(idle),
      idleWindow: median(idleWindow),
      sealed: median(sealed),
    };
  } finally {
    await desktop.close();
    await browser.close();
    serveA.stop();
    serveB.stop();
    await cloud.stop();
  }
}

function localEntries(m, suffix) {
  return [
    {
      name: `data.read_local_10k${suffix}`,
      value: r3(m.read.median),
      unit: "ms",
      baseline: null,
      ratio: null,
      target: "<= 150 ms",
    },
    {
      name: `data.update_contact${suffix}`,
      value: r3(m.update.median),
      unit: "ms",
      baseline: null,
      ratio: null,
      target: "<= 5 ms",
    },
  ];
}

function syncEntries(m) {
  const s = (ms) => r3(ms / 1000);
  return [
    { name: "sync.push_10k", value: s(m.push), unit: "s", baseline: null, ratio: null, target: "<= 3 s" },
    { name: "sync.pull_10k", value: s(m.pull), unit: "s", baseline: null, ratio: null, target: "<= 3 s" },
    { name: "sync.idle_pass", value: r3(m.idleWindow), unit: "ms", baseline: null, ratio: null, target: "<= 50 ms" },
    {
      name: "sync.idle_pass.chromium",
      value: r3(m.idle),
      unit: "ms",
      baseline: null,
      ratio: null,
      target: "<= 50 ms",
    },
    {
      name: "sync.push_10k_e2ee",
      value: s(m.sealed),
      unit: "s",
      baseline: s(m.push),
      ratio: r3(m.sealed / m.push),
      target: "<= 3 s",
    },
  ];
}

const code = await bundle();
const measured = [];
if (!only || only === "desktop") measured.push(...localEntries(await inDesktopWindow(code), ""));
if (!only || only === "chromium") measured.push(...localEntries(await inChromium(code), ".chromium"));
if (!only || only === "sync") measured.push(...syncEntries(await syncMeasures(code)));
console.log(`${"name".padEnd(28)} ${"value".padStart(10)}  ${"baseline".padStart(10)} ${"ratio".padStart(6)}  target`);
for (const e of measured) {
  const baseline = e.baseline === null ? "" : `${e.baseline} ${e.unit}`;
  const ratio = e.ratio === null ? "" : String(e.ratio);
  console.log(
    `${e.name.padEnd(28)} ${`${e.value} ${e.unit}`.padStart(10)}  ${baseline.padStart(10)} ${ratio.padStart(6)}  ${e.target} ${met(e)}`,
  );
}
mergeResults(resultsFile, measured);
