#!/usr/bin/env node
// What the constellation costs while nobody touches it, in the real window: CPU of the kithra
// process and its web engine processes over a stretch of time, with 300 contacts and the graph shown.
//
//   ui.cpu_graph_rest            % of one core, the window focused and the graph turning
//   ui.cpu_graph_unfocused       the same with another window in front
//   ui.cpu_graph_reduced_motion  the same, focused, with the desktop asking for reduced motion
//                                (GTK's gtk-enable-animations off, which the web view reads)
//
// CPU is user plus system time from /proc/<pid>/stat, summed over the process tree. Each run
// starts a fresh window on a fresh home; medians of --runs.
//
// usage: node bench/graph_cpu.mjs [--runs N] [--seconds S] [--results FILE]   (needs a display)
import { spawn } from "node:child_process";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { pause, waitUntil, xdotool } from "../host/tests/desktop/harness.mjs";
import { startSession } from "../host/tests/desktop/harness.mjs";
import { treePids } from "./memory.mjs";
import { homeWithNetwork, readyAt } from "./network.mjs";
import { benchOptions, median, mergeResults, met } from "./results.mjs";

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const KITHRA = join(ROOT, "build/kithra");
const { runs: RUNS, results: RESULTS } = benchOptions(3);
const i = process.argv.indexOf("--seconds");
const SECONDS = i > 0 ? Number(process.argv[i + 1]) : 30;
/** Clock ticks a second in /proc/<pid>/stat (USER_HZ, 100 on Linux). */
const HZ = 100;

/** User plus system ticks of the whole tree; processes that end meanwhile are not counted. */
function ticks(pids) {
  const out = new Map();
  for (const pid of pids) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      out.set(pid, Number(fields[11]) + Number(fields[12]));
    } catch {
      // gone
    }
  }
  return out;
}

async function once(condition) {
  const { home, env } = await homeWithNetwork(300);
  if (condition === "reduced_motion") {
    const config = join(home.root, "config");
    mkdirSync(join(config, "gtk-3.0"), { recursive: true });
    writeFileSync(join(config, "gtk-3.0/settings.ini"), "[Settings]\ngtk-enable-animations=false\n");
    env.XDG_CONFIG_HOME = config;
  }
  const session = await startSession(env);
  let other = null;
  try {
    await readyAt(session);
    await waitUntil(
      () => session.execute(`return !!document.querySelector('[data-testid="graph-canvas"]')`),
      "the graph",
    );
    const reduced = await session.execute(`return matchMedia("(prefers-reduced-motion: reduce)").matches`);
    if (reduced !== (condition === "reduced_motion")) throw new Error(`reduced motion is ${reduced} for ${condition}`);
    if (condition === "unfocused") {
      // Another window in front takes the focus.
      other = spawn("xmessage", ["-geometry", "200x80+0+0", "in front"], { stdio: "ignore" });
      const id = await waitUntil(() => {
        try {
          return xdotool("search", "--onlyvisible", "--class", "Xmessage").split("\n").pop();
        } catch {
          return null;
        }
      }, "the other window");
      xdotool("windowactivate", "--sync", id);
      await waitUntil(() => session.execute("return !document.hasFocus()"), "the window to lose the focus");
    } else {
      await waitUntil(() => session.execute("return document.hasFocus()"), "the window to have the focus");
    }
    // Past the start: the first layout and images are made.
    await pause(3000);
    const pids = treePids(KITHRA);
    const t0 = Date.now();
    const before = ticks(pids);
    await pause(SECONDS * 1000);
    const after = ticks(pids);
    const seconds = (Date.now() - t0) / 1000;
    let used = 0;
    for (const [pid, t] of after) used += t - (before.get(pid) ?? t);
    return (100 * used) / HZ / seconds;
  } finally {
    other?.kill();
    await session.close();
    home.remove();
  }
}

const TARGETS = { rest: 35, unfocused: 10, reduced_motion: 3 };
const entries = [];
for (const [condition, target] of Object.entries(TARGETS)) {
  const values = [];
  for (let r = 0; r < RUNS; r++) values.push(await once(condition));
  console.log(`ui.cpu_graph_${condition}: ${values.map((v) => v.toFixed(1)).join(", ")} %`);
  entries.push({
    name: `ui.cpu_graph_${condition}`,
    value: Math.round(median(values) * 10) / 10,
    unit: "%",
    baseline: null,
    ratio: null,
    target: `<= ${target} %`,
  });
}
for (const e of entries) console.log(`${e.name.padEnd(28)} ${`${e.value} %`.padStart(10)}  ${e.target} ${met(e)}`);
mergeResults(RESULTS, entries);
