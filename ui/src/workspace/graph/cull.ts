// What of a curved link falls in view. A layout that flung nodes far away leaves links thousands of
// pixels long; drawing only their visible stretches costs what is seen, not what is off screen.
import { toWorld, type Size, type ViewTransform } from "./view";

export interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

/** The part of the world on screen (a box around the turned view), widened by `margin` pixels. */
export function worldViewBox(view: ViewTransform, angle: number, size: Size, margin: number): Box {
  const corners = [
    { x: -margin, y: -margin },
    { x: size.width + margin, y: -margin },
    { x: -margin, y: size.height + margin },
    { x: size.width + margin, y: size.height + margin },
  ].map((q) => toWorld(q, view, angle, size));
  const xs = corners.map((p) => p.x);
  const ys = corners.map((p) => p.y);
  return { left: Math.min(...xs), top: Math.min(...ys), right: Math.max(...xs), bottom: Math.max(...ys) };
}

/** A quadratic curve: start, control point, end. */
export type Quad = [number, number, number, number, number, number];

const MAX_SPLITS = 10;

/**
 * The pieces of a curve that may be in the box, in order from its start: the whole curve when it
 * lies well within (or is small), nothing when it misses, else its halves looked at in turn.
 */
export function visibleParts(q: Quad, box: Box, out: Quad[] = [], depth = 0): Quad[] {
  const [x0, y0, cx, cy, x1, y1] = q;
  const left = Math.min(x0, cx, x1);
  const right = Math.max(x0, cx, x1);
  const top = Math.min(y0, cy, y1);
  const bottom = Math.max(y0, cy, y1);
  // The curve lies within the triangle of its points, so a box that misses it misses the curve.
  if (right < box.left || left > box.right || bottom < box.top || top > box.bottom) return out;
  const inside = left >= box.left && right <= box.right && top >= box.top && bottom <= box.bottom;
  const small = right - left <= box.right - box.left && bottom - top <= box.bottom - box.top;
  if (inside || small || depth >= MAX_SPLITS) {
    out.push(q);
    return out;
  }
  // Split in two at the middle (de Casteljau).
  const ax = (x0 + cx) / 2;
  const ay = (y0 + cy) / 2;
  const bx = (cx + x1) / 2;
  const by = (cy + y1) / 2;
  const mx = (ax + bx) / 2;
  const my = (ay + by) / 2;
  visibleParts([x0, y0, ax, ay, mx, my], box, out, depth + 1);
  visibleParts([mx, my, bx, by, x1, y1], box, out, depth + 1);
  return out;
}

/** Whether a curve lies wholly in the box: then it is drawn whole, with nothing to cut. */
export function curveInside(x0: number, y0: number, cx: number, cy: number, x1: number, y1: number, box: Box): boolean {
  return (
    Math.min(x0, cx, x1) >= box.left &&
    Math.max(x0, cx, x1) <= box.right &&
    Math.min(y0, cy, y1) >= box.top &&
    Math.max(y0, cy, y1) <= box.bottom
  );
}
