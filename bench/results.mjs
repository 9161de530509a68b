// The benchmarks' shared results file, build/bench/results.json: an entry per measure, the newest
// measure of a name replacing the older one.
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

export function mergeResults(file, fresh) {
  mkdirSync(dirname(file), { recursive: true });
  const old = existsSync(file) ? JSON.parse(readFileSync(file, "utf8")) : [];
  const names = new Set(fresh.map((e) => e.name));
  writeFileSync(file, JSON.stringify([...old.filter((e) => !names.has(e.name)), ...fresh], null, 2) + "\n");
}

/** "met" or "MISSED" for a bound such as "<= 50 ms" in the entry's own unit; "" for anything else. */
export function met(e) {
  const m = /^<= ([\d.]+) (\S+)$/.exec(e.target);
  return m && m[2] === e.unit ? (e.value <= Number(m[1]) ? "met" : "MISSED") : "";
}

export const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

/** A page benchmark's --runs (KITHRA_BENCH_RUNS, else `runs`) and --results (build/bench/results.json). */
export function benchOptions(runs) {
  const option = (name, fallback) => {
    const i = process.argv.indexOf(name);
    return i > 0 ? process.argv[i + 1] : fallback;
  };
  const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");
  return {
    runs: Number(option("--runs", process.env.KITHRA_BENCH_RUNS || runs)),
    results: option("--results", join(root, "build/bench/results.json")),
  };
}
