#!/usr/bin/env node
// The SQL bridge as page script sees it, in the real desktop window (WebKitGTK, driven through
// WebKitWebDriver; needs a display, see scripts/with-xvfb.sh) and, for comparison, in Chromium
// against kithra-serve.
//
//   bridge.invoke_roundtrip       ms per sequential trivial `select`, against a bare round trip
//                                 over the same transport in the same page: an invoke of an
//                                 unknown command, which the router answers without any work
//   bridge.invoke_roundtrip.rate  sequential trivial selects per second
//   bridge.invoke_select_10k      ms for a 10,000-row select of the contact shape to JS objects
// The Chromium measures carry the suffix ".chromium".
//
// The page is the interface's waiting screen, whose spinner repaints 60 times a second; under Xvfb
// that is software rendering on the window's main thread, the thread that also hands each command
// answer to the page, and it doubles the round trip. The benchmark measures the bridge, so it
// stops the page's animations first (--keep-animations measures with them).
//
// usage: node bench/bridge_page.mjs [--only desktop|chromium] [--keep-animations] [--results FILE]
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

import { mergeResults } from "./results.mjs";

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), "..");

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
};
const only = option("--only", null);
const resultsFile = option("--results", join(ROOT, "build/bench/results.json"));
const KITHRA = option("--kithra", join(ROOT, "build/kithra"));
const SERVE = option("--serve", join(ROOT, "build/kithra-serve"));

// Runs inside the page. `invoke` is the page's bridge; everything is timed with the page's clock.
async function pageBenchmark(settings) {
  const invoke = window.__KITHRA_IPC__.invoke;
  if (!settings.keepAnimations) {
    for (const a of document.getAnimations()) a.cancel();
    document.body.replaceChildren();
  }
  const db = "sqlite:bench.db";
  const median = (xs) => {
    const s = [...xs].sort((a, b) => a - b);
    return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
  };
  await invoke("plugin:sql|load", { db });
  await invoke("plugin:sql|execute", { db, query: settings.schema, values: [] });
  await invoke("plugin:sql|execute", { db, query: "DELETE FROM contacts", values: [] });
  await invoke("plugin:sql|execute", { db, query: settings.fill, values: [] });

  const echo = () => invoke("plugin:bench|echo", {}).catch(() => null);
  const trivial = () => invoke("plugin:sql|select", { db, query: "SELECT 1 AS x", values: [] });
  const perCall = async (call, n) => {
    const t = performance.now();
    for (let i = 0; i < n; i++) await call();
    return (performance.now() - t) / n;
  };
  await perCall(echo, 50);
  await perCall(trivial, 50);
  // Batches alternate, so that a busy moment on the machine falls on both sides.
  const echoMs = [];
  const selectMs = [];
  for (let b = 0; b < settings.batches; b++) {
    echoMs.push(await perCall(echo, settings.calls));
    selectMs.push(await perCall(trivial, settings.calls));
  }

  const select10k = [];
  let rows = 0;
  for (let r = 0; r < settings.runs + 2; r++) {
    const t = performance.now();
    const result = await invoke("plugin:sql|select", { db, query: settings.select, values: [settings.user] });
    const ms = performance.now() - t;
    rows = result.length;
    if (r >= 2) select10k.push(ms);
  }
  return { echoMs: median(echoMs), selectMs: median(selectMs), select10kMs: median(select10k), rows };
}

const USER = "dev-2b7e1516-28ae-4d2a-a6ab-f7158809cf4f";
const SETTINGS = {
  keepAnimations: args.includes("--keep-animations"),
  batches: 9,
  calls: 200,
  // Enough runs that the median of one run compares with the next on a shared machine.
  runs: 25,
  user: USER,
  schema:
    "CREATE TABLE IF NOT EXISTS contacts (id TEXT PRIMARY KEY, user_id TEXT, name TEXT, role TEXT, company TEXT, " +
    "industry TEXT, city TEXT, phone TEXT, email TEXT, notes TEXT, resource_tags TEXT, met_at TEXT, birthday TEXT, " +
    "preferences TEXT, strength INTEGER DEFAULT 50, last_contact_at TEXT, interaction_count INTEGER DEFAULT 0, " +
    "category_id TEXT, is_demo INTEGER DEFAULT 0, created_at TEXT, updated_at TEXT, deleted_at TEXT, synced INTEGER DEFAULT 0)",
  // The same mix of filled and empty fields as bench/bridge_bench.cc.
  fill:
    "WITH RECURSIVE seq(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM seq WHERE i < 9999) " +
    "INSERT INTO contacts (id,user_id,name,role,company,industry,city,phone,email,notes,resource_tags,met_at,birthday," +
    "preferences,strength,last_contact_at,interaction_count,category_id,is_demo,created_at,updated_at,deleted_at,synced) " +
    "SELECT printf('%08x-1c2d-4e3f-8a9b-%012x', (i * 2654435761) % 4294967296, i), " +
    `'${USER}', ` +
    "CASE i % 6 WHEN 0 THEN '王小明' WHEN 1 THEN '李华' WHEN 2 THEN 'Anna Schmidt' WHEN 3 THEN '张伟' WHEN 4 THEN 'Kenji Sato' ELSE '陈静' END, " +
    "CASE WHEN i % 3 THEN '产品经理' ELSE '' END, " +
    "CASE i % 5 WHEN 0 THEN '星河科技' WHEN 1 THEN 'Acme GmbH' WHEN 2 THEN '' WHEN 3 THEN '北辰资本' ELSE 'Blue Harbor Ltd' END, " +
    "CASE WHEN i % 4 THEN '互联网' END, CASE WHEN i % 2 THEN '上海' END, printf('+86 138%08d', i), " +
    "CASE WHEN i % 3 = 0 THEN printf('person%d@example.com', i) END, " +
    "CASE WHEN i % 5 = 0 THEN '在行业会议上认识，对开源很感兴趣。下次可以约着一起吃饭，聊聊她新团队的情况。' END, " +
    "CASE WHEN i % 7 = 0 THEN '投资,AI,咖啡' END, CASE WHEN i % 9 = 0 THEN '2023 深圳峰会' END, " +
    "CASE WHEN i % 6 = 0 THEN '1990-04-12' END, CASE WHEN i % 8 = 0 THEN '喜欢手冲咖啡，不吃辣' END, " +
    "(i * 37) % 101, " +
    "CASE WHEN i % 2 = 0 THEN printf('2025-%02d-%02dT10:%02d:00.000Z', 1 + i % 12, 1 + i % 28, i % 60) END, " +
    "i % 40, CASE WHEN i % 3 = 1 THEN 'c1f0e9a2-5b6c-4d7e-8f90-a1b2c3d4e5f6' END, 0, " +
    "printf('2025-%02d-%02dT10:%02d:00.000Z', 1 + i % 12, 1 + i % 28, i % 60), " +
    "printf('2025-%02d-%02dT10:%02d:00.000Z', 1 + i % 12, 1 + i % 28, i % 60), NULL, 0 FROM seq",
  select:
    "SELECT id,user_id,name,role,company,industry,city,phone,email,notes,resource_tags,met_at,birthday,preferences," +
    "strength,last_contact_at,interaction_count,category_id,is_demo,created_at,updated_at,deleted_at " +
    "FROM contacts WHERE user_id=? AND deleted_at IS NULL ORDER BY strength DESC",
};

function tempHome() {
  const root = mkdtempSync(join(tmpdir(), "kithra-bench-"));
  return {
    env: { XDG_DATA_HOME: join(root, "data"), XDG_STATE_HOME: join(root, "state") },
    remove: () => rmSync(root, { recursive: true, force: true }),
  };
}

async function inDesktopWindow() {
  process.env.KITHRA_BIN = KITHRA;
  const { startSession } = await import(join(ROOT, "host/tests/desktop/harness.mjs"));
  const home = tempHome();
  const session = await startSession(home.env);
  try {
    await session.waitForLoad();
    const script = `const done = arguments[arguments.length - 1];
      (${pageBenchmark.toString()})(arguments[0]).then(done, (e) => done({ failed: String(e) }));`;
    // WebDriver's default script timeout is 30 s; the whole run takes longer on a busy machine.
    await session.post("/timeouts", { script: 300_000 });
    return await session.executeAsync(script, SETTINGS);
  } finally {
    await session.close();
    home.remove();
  }
}

async function inChromium() {
  const require = createRequire(join(ROOT, "ui/package.json"));
  const { chromium } = require("playwright-core");
  const home = tempHome();
  const server = spawn(SERVE, ["--port", "0"], {
    stdio: ["ignore", "pipe", "inherit"],
    env: { ...process.env, ...home.env },
  });
  try {
    const url = await new Promise((ok, fail) => {
      createInterface({ input: server.stdout }).once("line", (line) => ok(line.trim()));
      server.once("exit", (code) => fail(new Error(`kithra-serve exited (${code})`)));
    });
    server.stdout.resume();
    const browser = await chromium.launch({
      executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
      args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking"],
    });
    try {
      const page = await browser.newPage();
      await page.goto(url);
      return await page.evaluate(pageBenchmark, SETTINGS);
    } finally {
      await browser.close();
    }
  } finally {
    server.kill("SIGTERM");
    home.remove();
  }
}

function entries(m, suffix) {
  if (m.failed) throw new Error(m.failed);
  if (m.rows !== 10_000) throw new Error(`the 10k select answered ${m.rows} rows`);
  const r3 = (x) => Math.round(x * 1000) / 1000;
  return [
    {
      name: `bridge.invoke_roundtrip${suffix}`,
      value: r3(m.selectMs),
      unit: "ms",
      baseline: r3(m.echoMs),
      ratio: r3(m.selectMs / m.echoMs),
      target: "<= 1.5x",
    },
    {
      name: `bridge.invoke_roundtrip.rate${suffix}`,
      value: Math.round(1000 / m.selectMs),
      unit: "calls/s",
      baseline: null,
      ratio: null,
      target: ">= 1000/s",
    },
    {
      name: `bridge.invoke_select_10k${suffix}`,
      value: r3(m.select10kMs),
      unit: "ms",
      baseline: null,
      ratio: null,
      target: "<= 100 ms",
    },
  ];
}

const measured = [];
if (only !== "chromium") measured.push(...entries(await inDesktopWindow(), ""));
if (only !== "desktop") measured.push(...entries(await inChromium(), ".chromium"));
for (const e of measured) {
  const vs = e.baseline === null ? "" : `  vs bare ${e.baseline} ${e.unit}  ratio ${e.ratio}`;
  console.log(`${e.name.padEnd(36)} ${String(e.value).padStart(9)} ${e.unit}${vs}  (target ${e.target})`);
}
mergeResults(resultsFile, measured);
