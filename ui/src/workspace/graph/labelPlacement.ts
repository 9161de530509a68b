// Which names the graph writes when names would cover each other: the ones that must show (the
// hovered, the selected, search hits) first, then the stronger contacts; a name that would overlap
// one already placed waits until hover or more zoom gives it room.

export interface LabelBox {
  /** Left, top, width and height in the units the picture is drawn in. */
  x: number;
  y: number;
  w: number;
  h: number;
  /** Higher goes first. */
  weight: number;
  /** Shown whatever it covers. */
  forced?: boolean;
}

const CELL = 48;

/** The indices of `boxes` to draw; boxes that overlap a placed one are left out. Linear in the boxes. */
export function placeLabels(boxes: readonly LabelBox[]): Set<number> {
  const order = boxes.map((_, i) => i);
  order.sort((a, b) => {
    const fa = boxes[a]!.forced ? 1 : 0;
    const fb = boxes[b]!.forced ? 1 : 0;
    return fb - fa || boxes[b]!.weight - boxes[a]!.weight || a - b;
  });
  const grid = new Map<number, number[]>();
  const cellKey = (cx: number, cy: number) => cx * 65536 + cy;
  const shown = new Set<number>();
  for (const i of order) {
    const b = boxes[i]!;
    const x0 = Math.floor(b.x / CELL);
    const x1 = Math.floor((b.x + b.w) / CELL);
    const y0 = Math.floor(b.y / CELL);
    const y1 = Math.floor((b.y + b.h) / CELL);
    let free = true;
    if (!b.forced) {
      search: for (let cx = x0; cx <= x1; cx++) {
        for (let cy = y0; cy <= y1; cy++) {
          for (const j of grid.get(cellKey(cx, cy)) ?? []) {
            const o = boxes[j]!;
            if (b.x < o.x + o.w && o.x < b.x + b.w && b.y < o.y + o.h && o.y < b.y + b.h) {
              free = false;
              break search;
            }
          }
        }
      }
    }
    if (!free) continue;
    shown.add(i);
    for (let cx = x0; cx <= x1; cx++) {
      for (let cy = y0; cy <= y1; cy++) {
        const k = cellKey(cx, cy);
        const list = grid.get(k);
        if (list) list.push(i);
        else grid.set(k, [i]);
      }
    }
  }
  return shown;
}
