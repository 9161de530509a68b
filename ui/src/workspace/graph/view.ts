// The view transform: pan offset from the canvas centre and scale, under the picture's rotation.
import type { GraphNode } from "./nodes";

export interface ViewTransform {
  x: number;
  y: number;
  s: number;
}

export interface Size {
  width: number;
  height: number;
}

export interface Point {
  x: number;
  y: number;
}

export const MIN_SCALE = 0.05;
export const MAX_SCALE = 20;
export const MAX_FIT_SCALE = 1.6;

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

/** Where a world point is drawn, in CSS pixels from the canvas's top left. */
export function toScreen(p: Point, t: ViewTransform, angle: number, size: Size): Point {
  const c = Math.cos(angle);
  const s = Math.sin(angle);
  return {
    x: size.width / 2 + t.x + t.s * (c * p.x - s * p.y),
    y: size.height / 2 + t.y + t.s * (s * p.x + c * p.y),
  };
}

/** The world point under a screen point. */
export function toWorld(q: Point, t: ViewTransform, angle: number, size: Size): Point {
  const dx = (q.x - size.width / 2 - t.x) / t.s;
  const dy = (q.y - size.height / 2 - t.y) / t.s;
  const c = Math.cos(-angle);
  const s = Math.sin(-angle);
  return { x: c * dx - s * dy, y: s * dx + c * dy };
}

/** The whole picture in view: the farthest node edge at 92% of half the smaller side, at most 160%. */
export function fitView(nodes: readonly GraphNode[], size: Size): ViewTransform {
  let m = 1;
  for (const n of nodes) m = Math.max(m, Math.hypot(n.px, n.py) + n.r);
  return { x: 0, y: 0, s: clamp(((Math.min(size.width, size.height) / 2) * 0.92) / m, MIN_SCALE, MAX_FIT_SCALE) };
}

/** Wheel zoom about the pointer: the point under it stays put. */
export function zoomAt(t: ViewTransform, pointer: Point, deltaY: number, size: Size): ViewTransform {
  const s = clamp(t.s * Math.exp(-0.0015 * deltaY), MIN_SCALE, MAX_SCALE);
  const px = pointer.x - size.width / 2;
  const py = pointer.y - size.height / 2;
  return { x: px - (px - t.x) * (s / t.s), y: py - (py - t.y) * (s / t.s), s };
}

/** The transform that centres a world point at a scale, under the rotation of this moment. */
export function centreOn(p: Point, s: number, angle: number): ViewTransform {
  const c = Math.cos(angle);
  const n = Math.sin(angle);
  return { x: -s * (c * p.x - n * p.y), y: -s * (n * p.x + c * p.y), s };
}

/** One frame of a fly-to: 12% of the way; the target is done once the pan is within 1.5 px of it. */
export function flyStep(t: ViewTransform, target: ViewTransform): { t: ViewTransform; done: boolean } {
  const next = { x: t.x + (target.x - t.x) * 0.12, y: t.y + (target.y - t.y) * 0.12, s: t.s + (target.s - t.s) * 0.12 };
  return { t: next, done: Math.abs(next.x - target.x) <= 1.5 && Math.abs(next.y - target.y) <= 1.5 };
}

/** The node under a world point: the nearest within its radius plus a tolerance; the earlier wins a tie. */
export function hitTest(nodes: readonly GraphNode[], p: Point, s: number): GraphNode | null {
  const tolerance = 14 / Math.max(0.2, s);
  let best: GraphNode | null = null;
  let bestDist = Infinity;
  for (const n of nodes) {
    const d = Math.hypot(n.px - p.x, n.py - p.y);
    if (d < n.r + tolerance && d < bestDist) {
      best = n;
      bestDist = d;
    }
  }
  return best;
}
