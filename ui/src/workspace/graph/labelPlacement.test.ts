import { expect, test } from "vitest";

import { placeLabels, type LabelBox } from "./labelPlacement";

const box = (x: number, y: number, weight: number, forced = false): LabelBox => ({
  x,
  y,
  w: 40,
  h: 10,
  weight,
  forced,
});

test.each([
  ["apart, both show", [box(0, 0, 1), box(100, 0, 2)], [0, 1]],
  ["overlapping, the stronger shows", [box(0, 0, 1), box(20, 5, 2)], [1]],
  ["touching edges do not overlap", [box(0, 0, 1), box(40, 0, 1)], [0, 1]],
  ["a forced name shows over a stronger one", [box(0, 0, 9), box(10, 0, 1, true)], [1]],
  ["two forced names both show", [box(0, 0, 1, true), box(10, 0, 1, true)], [0, 1]],
  ["a weak name left out does not hide a third", [box(0, 0, 3), box(30, 0, 2), box(60, 0, 1)], [0, 2]],
  ["equal weights keep the first", [box(0, 0, 1), box(10, 0, 1)], [0]],
  ["negative coordinates and cell borders", [box(-45, -5, 1), box(-10, 0, 2), box(47, 47, 1)], [1, 2]],
])("%s", (_, boxes, shown) => {
  expect([...placeLabels(boxes)].sort((a, b) => a - b)).toEqual(shown);
});

test("a dense crowd keeps no two shown names overlapping", () => {
  const boxes: LabelBox[] = [];
  for (let i = 0; i < 2000; i++) boxes.push(box((i * 37) % 900, (i * 53) % 700, (i * 7919) % 101));
  const shown = [...placeLabels(boxes)];
  const overlaps: [number, number][] = [];
  for (const a of shown)
    for (const b of shown) {
      const [p, q] = [boxes[a]!, boxes[b]!];
      if (a < b && p.x < q.x + q.w && q.x < p.x + p.w && p.y < q.y + q.h && q.y < p.y + p.h) overlaps.push([a, b]);
    }
  expect(overlaps).toEqual([]);
  expect(shown.length).toBeGreaterThan(50);
});
