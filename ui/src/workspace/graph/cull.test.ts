import { expect, test } from "vitest";

import { curveInside, visibleParts, worldViewBox, type Quad } from "./cull";

const box = { left: 0, top: 0, right: 100, bottom: 100 };
/** A point of a quadratic curve at t. */
const at = ([x0, y0, cx, cy, x1, y1]: Quad, t: number) => [
  (1 - t) ** 2 * x0 + 2 * (1 - t) * t * cx + t * t * x1,
  (1 - t) ** 2 * y0 + 2 * (1 - t) * t * cy + t * t * y1,
];

test.each<[string, Quad, number]>([
  ["inside", [10, 10, 50, 80, 90, 20], 1],
  ["wholly outside", [200, 200, 300, 250, 400, 200], 0],
  ["bounding box meets the view but the curve is small and near", [-40, -40, 20, 20, -40, 60], 1],
])("%s: %i piece(s)", (_, q, pieces) => {
  expect(visibleParts(q, box)).toHaveLength(pieces);
  // Only a curve wholly in the box may skip the cutting, and it is then one piece.
  expect(curveInside(...q, box)).toBe(_ === "inside");
});

test.each<[string, Quad, boolean]>([
  ["on the edges", [0, 0, 100, 100, 0, 100], true],
  ["its control point out", [10, 10, 50, 120, 90, 20], false],
  ["an end out to the left", [-1, 10, 50, 50, 90, 20], false],
])("a curve %s is wholly inside: %s", (_, q, inside) => {
  expect(curveInside(...q, box)).toBe(inside);
});

test("a curve crossing the view from far away keeps its visible stretch in a few pieces", () => {
  const q: Quad = [-1e6, 0, 50, 150, 1e6, 0];
  const parts = visibleParts(q, box);
  expect(parts.length).toBeGreaterThan(0);
  expect(parts.length).toBeLessThan(30);
  // Every point of the curve that is in view lies on some kept piece.
  let inView = 0;
  for (let k = 0; k <= 2000; k++) {
    const [x, y] = at(q, 0.4999 + k * 1e-7);
    if (x! < 0 || x! > 100 || y! < 0 || y! > 100) continue;
    inView++;
    // A piece holds its stretch of the curve within the box of its three points.
    const covered = parts.some(
      ([x0, y0, cx, cy, x1, y1]) =>
        x! >= Math.min(x0, cx, x1) - 1e-6 &&
        x! <= Math.max(x0, cx, x1) + 1e-6 &&
        y! >= Math.min(y0, cy, y1) - 1e-6 &&
        y! <= Math.max(y0, cy, y1) + 1e-6,
    );
    expect(covered).toBe(true);
  }
  expect(inView).toBeGreaterThan(10);
});

test("the view box holds the whole turned screen", () => {
  const b = worldViewBox({ x: 30, y: -20, s: 2 }, 0.5, { width: 200, height: 100 }, 0);
  // The screen's corners, back in the world, are inside the box.
  const c = Math.cos(-0.5);
  const s = Math.sin(-0.5);
  for (const [qx, qy] of [
    [0, 0],
    [200, 0],
    [0, 100],
    [200, 100],
  ]) {
    const dx = (qx! - 100 - 30) / 2;
    const dy = (qy! - 50 + 20) / 2;
    const x = c * dx - s * dy;
    const y = s * dx + c * dy;
    expect(x).toBeGreaterThanOrEqual(b.left - 1e-9);
    expect(x).toBeLessThanOrEqual(b.right + 1e-9);
    expect(y).toBeGreaterThanOrEqual(b.top - 1e-9);
    expect(y).toBeLessThanOrEqual(b.bottom + 1e-9);
  }
});
