// Canvas text does not ask for a web font's missing glyph ranges by itself; ask for the ones the
// names need, so Chinese names draw in the bundled faces on machines without CJK fonts.
import type { GraphNode } from "./nodes";

const FACES = ['"Noto Sans SC"', "Inter"];
const WEIGHTS = ["400", "700"];

export async function loadCanvasFonts(nodes: readonly GraphNode[]): Promise<void> {
  if (typeof document === "undefined" || !document.fonts) return;
  const chars = new Set<string>("我强中弱分次上升下降稳定高频中频低频示意网络人脉—°·0123456789%");
  for (const n of nodes) for (const ch of n.name) chars.add(ch);
  const text = [...chars].join("");
  const loads = FACES.flatMap((face) =>
    WEIGHTS.map((weight) => document.fonts.load(`${weight} 12px ${face}`, text).catch(() => undefined)),
  );
  await Promise.all(loads);
}
