// The graph's palette and colours with an alpha. Tag colours come from other devices too and need
// not be #rrggbb; anything else is read once by the canvas and remembered.
import type { GraphNode } from "./nodes";

export const GRAPH = {
  background: "#070910",
  panel: "#0d1220",
  gold: "#c9953a",
  goldLight: "#dea84a",
  red: "#e05050",
  amber: "#d48a20",
  blue: "#4488d0",
  rising: "#30c070",
  muted: "#7a8fad",
  company: "#3d4f6a",
  paleStar: "#c8d6eb",
} as const;

export const DEGREE_COLOURS = ["#7c6fcd", "#4a9d8f", "#6b7280", "#e07040", "#d04070"] as const;

export type Rgb = readonly [number, number, number];

/** #rgb, #rgba, #rrggbb and #rrggbbaa as red, green and blue; null for anything else. */
export function parseHex(colour: string): Rgb | null {
  const m = /^#([0-9a-f]{3,8})$/i.exec(colour.trim());
  if (!m) return null;
  const h = m[1]!;
  if (h.length === 3 || h.length === 4) {
    return [parseInt(h[0]! + h[0]!, 16), parseInt(h[1]! + h[1]!, 16), parseInt(h[2]! + h[2]!, 16)];
  }
  if (h.length === 6 || h.length === 8) {
    return [parseInt(h.slice(0, 2), 16), parseInt(h.slice(2, 4), 16), parseInt(h.slice(4, 6), 16)];
  }
  return null;
}

/** Reads a CSS colour the way the canvas does; the neutral grey when it cannot be read. */
export type ColourReader = (colour: string) => Rgb;

export function rgbaOf(read: ColourReader) {
  const cache = new Map<string, string>();
  return (colour: string, alpha: number): string => {
    let prefix = cache.get(colour);
    if (prefix === undefined) {
      const [r, g, b] = parseHex(colour) ?? read(colour);
      prefix = `rgba(${r},${g},${b},`;
      cache.set(colour, prefix);
    }
    const a = alpha <= 0 ? 0 : alpha >= 1 ? 1 : Math.round(alpha * 1000) / 1000;
    return `${prefix}${a})`;
  };
}

/** A canvas-backed reader: the canvas normalises any colour it accepts to #rrggbb or rgba(). */
export function canvasColourReader(ctx: { fillStyle: unknown }): ColourReader {
  return (colour) => {
    ctx.fillStyle = "#8a94a6";
    ctx.fillStyle = colour;
    const seen = typeof ctx.fillStyle === "string" ? ctx.fillStyle : "#8a94a6";
    const hex = parseHex(seen);
    if (hex) return hex;
    const m = /rgba?\(\s*(\d+)[,\s]+(\d+)[,\s]+(\d+)/.exec(seen);
    return m ? [Number(m[1]), Number(m[2]), Number(m[3])] : [138, 148, 166];
  };
}

/** A contact node's colour: its tag's when known, else by its decayed strength; outer nodes by degree. */
export function nodeColour(n: GraphNode, catColor: Readonly<Record<string, string>>): string {
  if (n.degree > 1) return DEGREE_COLOURS[Math.min(n.degree, 6) - 2]!;
  const tag = n.contact?.category_id;
  if (tag && Object.hasOwn(catColor, tag)) return catColor[tag]!;
  if (n.ds >= 75) return GRAPH.red;
  if (n.ds >= 50) return GRAPH.amber;
  return GRAPH.blue;
}
