#!/usr/bin/env node
// How fast and how heavy the workspace is in the real window, empty and with a large network.
//
//   ui.workspace_ready_empty  ms from asking for the window to the workspace painted, no contacts
//   ui.workspace_ready_10k    the same with 10,000 contacts, 20 tags and 2,000 reminders in kithra.db
//                             (target <= 1.3x the empty one)
//   ui.memory_10k             MB, PSS of the kithra process and its web processes once painted with
//                             10,000 contacts (target <= 1.3x the same with none)
//   ui.script_bytes           KB of script the entry page loads before the workspace shows, as the
//                             host stores it (Brotli)
//
// "Painted" is the interface's own mark `kithra:workspace-ready`, set once its first load is on
// screen. Runs alternate empty and full, each on a fresh data folder, medians of --runs.
//
// usage: node bench/workspace_page.mjs [--runs N] [--results FILE]   (needs a display: with-xvfb)
import { execFileSync } from "node:child_process";
import { readdirSync, readFileSync, readlinkSync, mkdirSync, writeFileSync, existsSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { brotliCompressSync, constants } from "node:zlib";

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const KITHRA = join(ROOT, "build/kithra");
const arg = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : fallback;
};
const RUNS = Number(arg("--runs", 5));
const RESULTS = arg("--results", null);

process.env.KITHRA_BIN = KITHRA;
const { startSession, tempHome } = await import(join(ROOT, "host/tests/desktop/harness.mjs"));

// The local store's schema and a network: written with Python's sqlite3, as the app would find it.
const SEED = String.raw`
import sqlite3, sys, uuid, random
db = sqlite3.connect(sys.argv[1])
db.executescript("""
CREATE TABLE IF NOT EXISTS contacts ( id TEXT PRIMARY KEY, user_id TEXT, name TEXT, role TEXT, company TEXT, industry TEXT, city TEXT, phone TEXT, email TEXT, notes TEXT, resource_tags TEXT, met_at TEXT, birthday TEXT, preferences TEXT, strength INTEGER DEFAULT 50, last_contact_at TEXT, interaction_count INTEGER DEFAULT 0, category_id TEXT, is_demo INTEGER DEFAULT 0, created_at TEXT, updated_at TEXT, deleted_at TEXT, synced INTEGER DEFAULT 0 );
CREATE TABLE IF NOT EXISTS rel_categories ( id TEXT PRIMARY KEY, user_id TEXT, name TEXT, color TEXT, sort INTEGER DEFAULT 0, preset_key TEXT DEFAULT '', created_at TEXT, updated_at TEXT, deleted_at TEXT, synced INTEGER DEFAULT 0 );
CREATE TABLE IF NOT EXISTS reminders ( contact_id TEXT PRIMARY KEY, user_id TEXT, frequency_days INTEGER DEFAULT 30, enabled INTEGER DEFAULT 1, updated_at TEXT, deleted_at TEXT, synced INTEGER DEFAULT 0 );
CREATE TABLE IF NOT EXISTS sync_meta ( key TEXT PRIMARY KEY, value TEXT );
""")
user, n = sys.argv[2], int(sys.argv[3])
random.seed(7)
now = "2026-12-01T00:00:00.000Z"
tags = [(str(uuid.uuid4()), user, "分类%d" % i, "#4aa3df", i + 1, "", now, now) for i in range(20 if n else 0)]
db.executemany("INSERT INTO rel_categories (id,user_id,name,color,sort,preset_key,created_at,updated_at) VALUES (?,?,?,?,?,?,?,?)", tags)
rows = []
for i in range(n):
    rows.append((str(uuid.uuid4()), user, "联系人%05d" % i, "经理", "公司%d" % (i % 300), "城市%d" % (i % 40), "1380000%04d" % (i % 10000),
                 "备注 " * 8, random.randint(0, 100), now, random.randint(0, 30), tags[i % 20][0] if tags else None, now, now))
db.executemany("INSERT INTO contacts (id,user_id,name,role,company,city,phone,notes,strength,last_contact_at,interaction_count,category_id,created_at,updated_at) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)", rows)
db.executemany("INSERT INTO reminders (contact_id,user_id,frequency_days,enabled,updated_at) VALUES (?,?,30,1,?)", [(r[0], user, now) for r in rows[:2000]])
db.execute("INSERT OR REPLACE INTO sync_meta (key,value) VALUES ('sync_mode','local')")
db.commit()
`;

function seed(home, device, contacts) {
  const folder = join(home.env.XDG_DATA_HOME, "com.brenmoor.kithra");
  mkdirSync(folder, { recursive: true });
  execFileSync("python3", ["-c", SEED, join(folder, "kithra.db"), device, String(contacts)]);
}

const pssKb = (pid) => {
  try {
    return Number(/^Pss:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, "utf8"))?.[1] ?? 0);
  } catch {
    return 0;
  }
};

/** PSS of every kithra process and everything under it, in MB. */
function treePssMb() {
  const parents = new Map();
  const roots = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
      if (readlinkSync(`/proc/${entry}/exe`) === KITHRA) roots.push(Number(entry));
    } catch {
      // gone, or not ours to read
    }
  }
  const inTree = (pid) => {
    for (let p = pid; p > 1; p = parents.get(p) ?? 0) if (roots.includes(p)) return true;
    return false;
  };
  return [...parents.keys()].filter(inTree).reduce((kb, pid) => kb + pssKb(pid), 0) / 1024;
}

/** The epoch ms at which the workspace marked itself ready. */
async function readyAt(session) {
  await session.waitForLoad();
  let ready = null;
  for (let i = 0; i < 1200 && ready === null; i++) {
    ready = await session.execute(`
      const m = performance.getEntriesByName("kithra:workspace-ready")[0];
      return m ? performance.timeOrigin + m.startTime : null;`);
    if (ready === null) await new Promise((r) => setTimeout(r, 25));
  }
  if (ready === null) throw new Error("the workspace never became ready");
  return ready;
}

/**
 * A user's second launch: the first one makes the profile and the device id, the network is
 * then put in place for that device, and the second one is measured.
 */
async function once(contacts) {
  const home = tempHome();
  const env = { ...home.env, LANGUAGE: "", LC_ALL: "", LANG: "zh_CN.UTF-8" };
  const first = await startSession(env);
  let device;
  try {
    await readyAt(first);
    device = await first.execute(`return localStorage.getItem("kithra_device_id")`);
  } finally {
    await first.close();
  }
  if (contacts) seed(home, device, contacts);
  const started = Date.now();
  const session = await startSession(env);
  try {
    const ready = await readyAt(session);
    const shown = await session.execute(`return document.querySelector(".view-note, .empty-title")?.textContent ?? ""`);
    await new Promise((r) => setTimeout(r, 1000));
    return { ms: ready - started, mb: treePssMb(), shown };
  } finally {
    await session.close();
    home.remove();
  }
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const runs = { empty: [], full: [] };
await once(0); // warm-up
for (let i = 0; i < RUNS; i++) {
  runs.empty.push(await once(0));
  runs.full.push(await once(10000));
}
console.log(`shown: empty "${runs.empty[0].shown}", full "${runs.full[0].shown}"`);

function scriptKb() {
  const dist = join(ROOT, "ui/dist");
  const html = readFileSync(join(dist, "index.html"), "utf8");
  let bytes = 0;
  for (const [, src] of html.matchAll(/<script[^>]+src="([^"]+)"/g)) {
    const file = join(dist, src);
    if (existsSync(file))
      bytes += brotliCompressSync(readFileSync(file), { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
  }
  return bytes / 1024;
}

const emptyMs = median(runs.empty.map((r) => r.ms));
const fullMs = median(runs.full.map((r) => r.ms));
const emptyMb = median(runs.empty.map((r) => r.mb));
const fullMb = median(runs.full.map((r) => r.mb));
const round = (x, d = 1) => Math.round(x * 10 ** d) / 10 ** d;
const entries = [
  {
    name: "ui.workspace_ready_empty",
    value: round(emptyMs),
    unit: "ms",
    baseline: null,
    ratio: null,
    target: "baseline",
  },
  {
    name: "ui.workspace_ready_10k",
    value: round(fullMs),
    unit: "ms",
    baseline: round(emptyMs),
    ratio: round(fullMs / emptyMs, 3),
    target: "<= 1.3x",
  },
  {
    name: "ui.memory_10k",
    value: round(fullMb),
    unit: "MB",
    baseline: round(emptyMb),
    ratio: round(fullMb / emptyMb, 3),
    target: "<= 1.3x",
  },
  { name: "ui.script_bytes", value: round(scriptKb()), unit: "KB", baseline: null, ratio: null, target: "<= 250 KB" },
];
for (const e of entries)
  console.log(`${e.name.padEnd(28)} ${String(e.value).padStart(8)} ${e.unit}  ratio ${e.ratio ?? "-"}  ${e.target}`);
if (RESULTS) {
  const old = existsSync(RESULTS) ? JSON.parse(readFileSync(RESULTS, "utf8")) : [];
  const names = new Set(entries.map((e) => e.name));
  writeFileSync(RESULTS, JSON.stringify([...old.filter((e) => !names.has(e.name)), ...entries], null, 2) + "\n");
}
