// Canvas text does not ask for a web font's missing glyph ranges by itself; ask for the ones the
// names need, so Chinese names draw in the bundled faces on machines without CJK fonts.
import type { GraphNode } from "./nodes";

const FACES = ['"Noto Sans SC"', "Inter"];
const WEIGHTS = ["400", "700"];

/** Asks for the glyphs of the nodes' names and of `texts`, the words the painter may draw. */
export async function loadCanvasFonts(nodes: readonly GraphNode[], texts: string): Promise<void> {
  if (typeof document === "undefined" || !document.fonts) return;
  const chars = new Set<string>(texts);
  for (const n of nodes) for (const ch of n.name) chars.add(ch);
  const text = [...chars].join("");
  const loads = FACES.flatMap((face) =>
    WEIGHTS.map((weight) => document.fonts.load(`${weight} 12px ${face}`, text).catch(() => undefined)),
  );
  await Promise.all(loads);
}
