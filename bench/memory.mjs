// How much memory a running Kithra takes: the proportional set size (PSS) of the kithra process and
// every process under it (the web engine's), read from /proc; and which processes those are.
import { readdirSync, readFileSync, readlinkSync } from "node:fs";

const pssKb = (pid) => {
  try {
    return Number(/^Pss:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, "utf8"))?.[1] ?? 0);
  } catch {
    return 0;
  }
};

/** PSS of every process running `binary` and everything under it, in MB. */
export function treePssMb(binary) {
  return treePids(binary).reduce((kb, pid) => kb + pssKb(pid), 0) / 1024;
}

/** Every process running `binary` and every process under one. */
export function treePids(binary) {
  const parents = new Map();
  const roots = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
      if (readlinkSync(`/proc/${entry}/exe`) === binary) roots.push(Number(entry));
    } catch {
      // gone, or not ours to read
    }
  }
  const inTree = (pid) => {
    for (let p = pid; p > 1; p = parents.get(p) ?? 0) if (roots.includes(p)) return true;
    return false;
  };
  return [...parents.keys()].filter(inTree);
}
