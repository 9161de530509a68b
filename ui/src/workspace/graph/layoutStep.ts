// One step of the force layout. Nodes are visited in list order and moved at once, so later nodes
// see where earlier ones went. Contacts keep apart only within 3 × (r + r'), so a grid of cells finds
// the same neighbours as comparing every pair; forces are summed in list order, so the result is
// exactly that of the pairwise step.
import type { GraphNode } from "./nodes";

const RADIAL = 0.04;
const REPEL_FIRST = 7000;
const REPEL_OUTER = 4000;
const REACH_FIRST = 3;
const REACH_OUTER = 6;

function outerForces(n: GraphNode, nodes: readonly GraphNode[], sameDegree: readonly number[], parent?: GraphNode) {
  if (parent) {
    const dx = n.px - parent.px;
    const dy = n.py - parent.py;
    const l = Math.hypot(dx, dy) || 1;
    const f = (l - (110 + 80 * n.degree)) * 0.022;
    n.vx -= (dx / l) * f;
    n.vy -= (dy / l) * f;
  }
  for (const j of sameDegree) {
    const o = nodes[j]!;
    if (o === n) continue;
    const dx = n.px - o.px;
    const dy = n.py - o.py;
    const l = Math.hypot(dx, dy) || 1;
    if (l < REACH_OUTER * (n.r + o.r)) {
      n.vx += (dx / l) * (REPEL_OUTER / (l * l));
      n.vy += (dy / l) * (REPEL_OUTER / (l * l));
    }
  }
}

function move(n: GraphNode): void {
  const k = n.degree > 1 ? 0.75 : 1;
  n.px += n.vx * k;
  n.py += n.vy * k;
  n.vx *= 0.84;
  n.vy *= 0.84;
}

function firstParents(nodes: readonly GraphNode[]): Map<string, GraphNode> {
  const byId = new Map<string, GraphNode>();
  for (const n of nodes) if (!byId.has(n.id)) byId.set(n.id, n);
  return byId;
}

/** The plain step: every node against every other node of its degree. */
export function pairwiseLayoutStep(nodes: GraphNode[], pinnedId: string | null = null): void {
  const byId = firstParents(nodes);
  const byDegree = new Map<number, number[]>();
  nodes.forEach((n, i) => {
    const list = byDegree.get(n.degree);
    if (list) list.push(i);
    else byDegree.set(n.degree, [i]);
  });
  for (const n of nodes) {
    if (n.id === pinnedId) continue;
    if (n.degree > 1) {
      outerForces(n, nodes, byDegree.get(n.degree)!, n.parentId === null ? undefined : byId.get(n.parentId));
    } else {
      const l0 = Math.hypot(n.px, n.py) || 1;
      let fx = -(n.px / l0) * (l0 - n.targetDist) * RADIAL;
      let fy = -(n.py / l0) * (l0 - n.targetDist) * RADIAL;
      for (const o of nodes) {
        if (o === n || o.degree !== 1) continue;
        const dx = n.px - o.px;
        const dy = n.py - o.py;
        const l = Math.hypot(dx, dy) || 1;
        if (l < REACH_FIRST * (n.r + o.r)) {
          fx += (dx / l) * (REPEL_FIRST / (l * l));
          fy += (dy / l) * (REPEL_FIRST / (l * l));
        }
      }
      n.vx = (n.vx + fx) * 0.83;
      n.vy = (n.vy + fy) * 0.83;
    }
    move(n);
  }
}

/**
 * The contacts' cells. A cell is as wide as the farthest two contacts can reach each other, so a
 * node's neighbours lie in its own cell or the eight around it.
 */
class Grid {
  readonly cells = new Map<number, number[]>();
  readonly cellOf: Float64Array;
  constructor(
    readonly size: number,
    count: number,
  ) {
    this.cellOf = new Float64Array(count);
  }
  key(cx: number, cy: number): number {
    return cx * 67_108_864 + cy;
  }
  coord(v: number): number {
    return Math.floor(v / this.size);
  }
  place(i: number, n: GraphNode): void {
    const key = this.key(this.coord(n.px), this.coord(n.py));
    this.cellOf[i] = key;
    const cell = this.cells.get(key);
    if (cell) cell.push(i);
    else this.cells.set(key, [i]);
  }
  moved(i: number, n: GraphNode): void {
    const key = this.key(this.coord(n.px), this.coord(n.py));
    const old = this.cellOf[i]!;
    if (key === old || (Number.isNaN(key) && Number.isNaN(old))) return;
    const cell = this.cells.get(old)!;
    const at = cell.indexOf(i);
    cell[at] = cell[cell.length - 1]!;
    cell.pop();
    this.place(i, n);
  }
}

/** The same step as `pairwiseLayoutStep`, finding contacts' neighbours through a grid. */
export function layoutStep(nodes: GraphNode[], pinnedId: string | null = null): void {
  const byId = firstParents(nodes);
  const byDegree = new Map<number, number[]>();
  let maxR = 0;
  nodes.forEach((n, i) => {
    if (n.degree === 1) maxR = Math.max(maxR, n.r);
    const list = byDegree.get(n.degree);
    if (list) list.push(i);
    else byDegree.set(n.degree, [i]);
  });
  const first = byDegree.get(1) ?? [];
  // Coordinates that are not finite cannot be placed in a cell; such a layout takes the plain step.
  const finite = first.every((i) => Number.isFinite(nodes[i]!.px) && Number.isFinite(nodes[i]!.py));
  if (!finite || first.length < 48) {
    pairwiseLayoutStep(nodes, pinnedId);
    return;
  }
  const grid = new Grid(Math.max(1, REACH_FIRST * 2 * maxR), nodes.length);
  for (const i of first) grid.place(i, nodes[i]!);
  const found = new Int32Array(first.length);

  for (let i = 0; i < nodes.length; i++) {
    const n = nodes[i]!;
    if (n.id === pinnedId) continue;
    if (n.degree > 1) {
      outerForces(n, nodes, byDegree.get(n.degree)!, n.parentId === null ? undefined : byId.get(n.parentId));
      move(n);
      continue;
    }
    const l0 = Math.hypot(n.px, n.py) || 1;
    let fx = -(n.px / l0) * (l0 - n.targetDist) * RADIAL;
    let fy = -(n.py / l0) * (l0 - n.targetDist) * RADIAL;
    // Collect the neighbours, then add their pushes in list order as the pairwise step does.
    let count = 0;
    const cx = grid.coord(n.px);
    const cy = grid.coord(n.py);
    for (let ox = -1; ox <= 1; ox++) {
      for (let oy = -1; oy <= 1; oy++) {
        const cell = grid.cells.get(grid.key(cx + ox, cy + oy));
        if (!cell) continue;
        for (const j of cell) {
          if (j === i) continue;
          const o = nodes[j]!;
          const l = Math.hypot(n.px - o.px, n.py - o.py) || 1;
          if (l < REACH_FIRST * (n.r + o.r)) found[count++] = j;
        }
      }
    }
    const near = found.subarray(0, count).sort();
    for (const j of near) {
      const o = nodes[j]!;
      const dx = n.px - o.px;
      const dy = n.py - o.py;
      const l = Math.hypot(dx, dy) || 1;
      fx += (dx / l) * (REPEL_FIRST / (l * l));
      fy += (dy / l) * (REPEL_FIRST / (l * l));
    }
    n.vx = (n.vx + fx) * 0.83;
    n.vy = (n.vy + fy) * 0.83;
    move(n);
    grid.moved(i, n);
  }
}
