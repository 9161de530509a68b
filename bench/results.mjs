// The benchmarks' shared results file, build/bench/results.json: an entry per measure, the newest
// measure of a name replacing the older one.
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname } from "node:path";

export function mergeResults(file, fresh) {
  mkdirSync(dirname(file), { recursive: true });
  const old = existsSync(file) ? JSON.parse(readFileSync(file, "utf8")) : [];
  const names = new Set(fresh.map((e) => e.name));
  writeFileSync(file, JSON.stringify([...old.filter((e) => !names.has(e.name)), ...fresh], null, 2) + "\n");
}

/** "met" or "MISSED" for a bound such as "<= 50 ms" in the entry's own unit; "" for anything else. */
export function met(e) {
  const m = /^<= ([\d.]+) (\w+)$/.exec(e.target);
  return m && m[2] === e.unit ? (e.value <= Number(m[1]) ? "met" : "MISSED") : "";
}

export const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
