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
import { readFileSync, existsSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { brotliCompressSync, constants } from "node:zlib";

import { startSession } from "../host/tests/desktop/harness.mjs";
import { treePssMb } from "./memory.mjs";
import { homeWithNetwork, readyAt } from "./network.mjs";
import { median, mergeResults } from "./results.mjs";

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const KITHRA = join(ROOT, "build/kithra");
const arg = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : fallback;
};
const RUNS = Number(arg("--runs", 5));
const RESULTS = arg("--results", null);

/**
 * A user's second launch: the first one makes the profile and the device id, the network is
 * then put in place for that device, and the second one is measured.
 */
async function once(contacts) {
  const { home, env } = await homeWithNetwork(contacts);
  const started = Date.now();
  const session = await startSession(env);
  try {
    const ready = await readyAt(session);
    const shown = await session.execute(`return document.querySelector(".view-note, .empty-title")?.textContent ?? ""`);
    await new Promise((r) => setTimeout(r, 1000));
    return { ms: ready - started, mb: treePssMb(KITHRA), shown };
  } finally {
    await session.close();
    home.remove();
  }
}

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
if (RESULTS) mergeResults(RESULTS, entries);
