#!/usr/bin/env node
// The constellation graph's own layout and painter, run as page script in the real desktop window
// (WebKitGTK through WebKitWebDriver; needs a display, see scripts/with-xvfb.sh), on a real canvas.
//
//   graph.rebuild_300          ms for a rebuild of 300 contacts at depth 1 (nodes, 220 layout steps)
//   graph.rebuild_5000_filter  ms for a rebuild of 5,000 contacts under one tag, the filter on
//   graph.longest_task_5000_filter  the longest main-thread task (ms) while 5,000 contacts under one
//                              tag are rebuilt as the view does it: settled in slices between frames
//   graph.settled_5000_filter  ms from that rebuild until its layout is settled
//   graph.step_5000_pairwise   ms for one plain pairwise layout step on those 5,000 nodes, beside
//                              the grid step (the baseline column) that the rebuild uses
//   graph.frame_300_depth6     ms of page time for one frame, 300 contacts at depth 6, rotating
//   graph.frame_2000_filter    the same for 2,000 contacts under one tag, the filter on
//
// The page script is bench/graph/entry.ts, bundled here with Vite into build/bench/graph-page/.
// Medians of several runs after a warm-up.
//
// usage: node bench/graph_page.mjs [--runs N] [--results FILE]
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
};
const RUNS = Number(option("--runs", process.env.KITHRA_BENCH_RUNS || 5));
const resultsFile = option("--results", join(ROOT, "build/bench/results.json"));
const r2 = (x) => Math.round(x * 100) / 100;
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

async function bundle() {
  const { build } = await import(pathToFileURL(join(ROOT, "ui/node_modules/vite/dist/node/index.js")).href);
  const outDir = join(ROOT, "build/bench/graph-page");
  await build({
    configFile: false,
    root: join(ROOT, "ui"),
    logLevel: "warn",
    // The page has no Node: libraries that read the mode from process.env are told it here.
    define: { "process.env.NODE_ENV": JSON.stringify("production") },
    build: {
      outDir,
      emptyOutDir: true,
      minify: false,
      lib: {
        entry: join(ROOT, "bench/graph/entry.ts"),
        formats: ["iife"],
        name: "KithraGraphBench",
        fileName: () => "graph-bench.js",
      },
    },
  });
  return readFileSync(join(outDir, "graph-bench.js"), "utf8");
}

async function measure(code) {
  process.env.KITHRA_BIN = join(ROOT, "build/kithra");
  const { startSession } = await import(join(ROOT, "host/tests/desktop/harness.mjs"));
  const root = mkdtempSync(join(tmpdir(), "kithra-bench-"));
  const session = await startSession({ XDG_DATA_HOME: join(root, "data"), XDG_STATE_HOME: join(root, "state") });
  try {
    await session.waitForLoad();
    await session.post("/timeouts", { script: 600_000 });
    const injected = await session.execute(`${code}\nreturn typeof window.__kithraGraphBench`);
    if (injected !== "object") throw new Error(`the page script did not load (${injected})`);
    const call = async (name, ...callArgs) => {
      const answer = await session.executeAsync(
        `const done = arguments[arguments.length - 1];
         const [name, args] = arguments;
         Promise.resolve().then(() => window.__kithraGraphBench[name](...args)).then(
           (value) => done({ value: value === undefined ? null : value }),
           (e) => done({ failed: String((e && e.stack) || e) }));`,
        name,
        callArgs,
      );
      if (answer.failed) throw new Error(`${name}: ${answer.failed}`);
      return answer.value;
    };
    const rebuild300 = await call("rebuild", 300, 1, false, RUNS * 2);
    const rebuild5000 = await call("rebuild", 5000, 1, true, RUNS);
    const steps = await call("stepCompare", 5000, 3);
    const sliced = [];
    for (let i = 0; i < RUNS; i++) sliced.push(await call("rebuildInSlices", 5000, 1, true));
    const frame300 = await call("frame", 300, 6, "rotate", false, 30 * RUNS);
    const frame2000 = await call("frame", 2000, 1, "rotate", true, 30 * RUNS);
    return { rebuild300, rebuild5000, steps, frame300, frame2000, sliced };
  } finally {
    await session.close();
    rmSync(root, { recursive: true, force: true });
  }
}

const m = await measure(await bundle());
const entry = (name, value, target, baseline = null) => ({
  name,
  value: r2(value),
  unit: "ms",
  baseline: baseline === null ? null : r2(baseline),
  ratio: baseline === null ? null : r2(value / baseline),
  target,
});
const measured = [
  entry("graph.rebuild_300", m.rebuild300.ms, "<= 50 ms"),
  entry("graph.rebuild_5000_filter", m.rebuild5000.ms, "<= 1000 ms"),
  entry("graph.longest_task_5000_filter", median(m.sliced.map((r) => r.longest)), "<= 50 ms"),
  entry("graph.settled_5000_filter", median(m.sliced.map((r) => r.ms)), "time to settled, in slices"),
  entry("graph.step_5000_pairwise", m.steps.pairwise / 3, "grid step as baseline", m.steps.grid / 3),
  entry("graph.frame_300_depth6", m.frame300, "<= 8 ms"),
  entry("graph.frame_2000_filter", m.frame2000, "<= 16 ms"),
];
const met = (e) => {
  const t = /^<= ([\d.]+) ms$/.exec(e.target);
  return t ? (e.value <= Number(t[1]) ? "met" : "MISSED") : "";
};
for (const e of measured) {
  const base = e.baseline === null ? "" : `${e.baseline} ms`;
  console.log(
    `${e.name.padEnd(28)} ${`${e.value} ms`.padStart(12)}  ${base.padStart(10)} ${String(e.ratio ?? "").padStart(6)}  ${e.target} ${met(e)}`,
  );
}
mkdirSync(dirname(resultsFile), { recursive: true });
const old = existsSync(resultsFile) ? JSON.parse(readFileSync(resultsFile, "utf8")) : [];
const names = new Set(measured.map((e) => e.name));
writeFileSync(resultsFile, JSON.stringify([...old.filter((e) => !names.has(e.name)), ...measured], null, 2) + "\n");
