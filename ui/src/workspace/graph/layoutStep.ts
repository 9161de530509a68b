// The force layout. Nodes are visited in list order and moved at once, so later nodes see where
// earlier ones went. Contacts push each other only within 3 × (r + r'), so a grid of cells finds
// the same neighbours as comparing every pair; their pushes are added in list order, so the
// result is exactly that of the plain pairwise step. The fast step works on packed arrays.
//
// Once the layout calms down, each contact keeps a list of the contacts within its reach plus a
// margin, in list order. While no contact has strayed more than half the margin from where it
// was when the lists were made, every contact within reach is on them, so a step only reads its
// list instead of searching the grid.
import type { GraphNode } from "./nodes";

const RADIAL = 0.04;
const REPEL_FIRST = 7000;
const REPEL_OUTER = 4000;
const REACH_FIRST = 3;
const REACH_OUTER = 6;

const length = (dx: number, dy: number) => Math.sqrt(dx * dx + dy * dy) || 1;

function firstById(nodes: readonly GraphNode[]): Map<string, number> {
  const byId = new Map<string, number>();
  nodes.forEach((n, i) => {
    if (!byId.has(n.id)) byId.set(n.id, i);
  });
  return byId;
}

/** The plain step, as the rule reads: every node against every other node of its degree. */
export function pairwiseLayoutStep(nodes: GraphNode[], pinnedId: string | null = null): void {
  const byId = firstById(nodes);
  for (const n of nodes) {
    if (n.id === pinnedId) continue;
    if (n.degree > 1) {
      const p = n.parentId === null ? undefined : byId.get(n.parentId);
      if (p !== undefined) {
        const parent = nodes[p]!;
        const dx = n.px - parent.px;
        const dy = n.py - parent.py;
        const l = length(dx, dy);
        const f = (l - (110 + 80 * n.degree)) * 0.022;
        n.vx -= (dx / l) * f;
        n.vy -= (dy / l) * f;
      }
      for (const o of nodes) {
        if (o === n || o.degree !== n.degree) continue;
        const dx = n.px - o.px;
        const dy = n.py - o.py;
        const l = length(dx, dy);
        if (l < REACH_OUTER * (n.r + o.r)) {
          n.vx += (dx / l) * (REPEL_OUTER / (l * l));
          n.vy += (dy / l) * (REPEL_OUTER / (l * l));
        }
      }
    } else {
      const l0 = length(n.px, n.py);
      let fx = -(n.px / l0) * (l0 - n.targetDist) * RADIAL;
      let fy = -(n.py / l0) * (l0 - n.targetDist) * RADIAL;
      for (const o of nodes) {
        if (o === n || o.degree !== 1) continue;
        const dx = n.px - o.px;
        const dy = n.py - o.py;
        const l = length(dx, dy);
        if (l < REACH_FIRST * (n.r + o.r)) {
          fx += (dx / l) * (REPEL_FIRST / (l * l));
          fy += (dy / l) * (REPEL_FIRST / (l * l));
        }
      }
      n.vx = (n.vx + fx) * 0.83;
      n.vy = (n.vy + fy) * 0.83;
    }
    const k = n.degree > 1 ? 0.75 : 1;
    n.px += n.vx * k;
    n.py += n.vy * k;
    n.vx *= 0.84;
    n.vy *= 0.84;
  }
}

/**
 * The bucket of a cell in the contacts' spatial hash. Cells that share a bucket only add far nodes
 * to a neighbourhood, which the distance test then drops.
 */
function bucketOf(cx: number, cy: number, mask: number): number {
  return (Math.imul(cx, 0x9e3779b1) ^ Math.imul(cy, 0x85ebca77)) & mask;
}

/** The first `count` entries sorted in place; few, so an insertion sort beats a general one. */
function insertionSorted(a: Int32Array, count: number): Int32Array {
  for (let i = 1; i < count; i++) {
    const v = a[i]!;
    let k = i - 1;
    while (k >= 0 && a[k]! > v) {
      a[k + 1] = a[k]!;
      k--;
    }
    a[k + 1] = v;
  }
  return a;
}

/** The nodes as arrays, with the contacts' grid; built once for any number of steps. */
class Packed {
  readonly count: number;
  readonly px: Float64Array;
  readonly py: Float64Array;
  readonly vx: Float64Array;
  readonly vy: Float64Array;
  readonly r: Float64Array;
  readonly target: Float64Array;
  readonly degree: Int32Array;
  readonly parent: Int32Array;
  readonly pinned: Uint8Array;
  /** For outer nodes: the indices of their degree, in list order. */
  readonly sameDegree: Int32Array[] = [];
  readonly cellSize: number;
  readonly maxR: number;
  // The spatial hash: a list per bucket, threaded through next and prev.
  readonly mask: number;
  readonly head: Int32Array;
  readonly next: Int32Array;
  readonly prev: Int32Array;
  readonly bucket: Int32Array;
  /** Which query last walked a bucket, so a bucket met twice in one query counts its nodes once. */
  readonly seen: Int32Array;
  stamp = 0;
  readonly found: Int32Array;
  // The neighbour lists: contact i's run from listStart[i] to listStart[i + 1] in listItems.
  readonly margin: number;
  readonly listStart: Int32Array;
  listItems = new Int32Array(1024);
  /** Where each contact stood when the lists were made. */
  readonly anchorX: Float64Array;
  readonly anchorY: Float64Array;
  listsValid = false;
  /** The farthest any contact moved in the last step, squared. */
  lastMove = Infinity;

  constructor(nodes: readonly GraphNode[], pinnedId: string | null) {
    const n = nodes.length;
    this.count = n;
    this.px = new Float64Array(n);
    this.py = new Float64Array(n);
    this.vx = new Float64Array(n);
    this.vy = new Float64Array(n);
    this.r = new Float64Array(n);
    this.target = new Float64Array(n);
    this.degree = new Int32Array(n);
    this.parent = new Int32Array(n);
    this.pinned = new Uint8Array(n);
    this.next = new Int32Array(n);
    this.prev = new Int32Array(n);
    this.bucket = new Int32Array(n);
    const byId = firstById(nodes);
    const byDegree = new Map<number, number[]>();
    let maxR = 0;
    let firsts = 0;
    nodes.forEach((node, i) => {
      this.px[i] = node.px;
      this.py[i] = node.py;
      this.vx[i] = node.vx;
      this.vy[i] = node.vy;
      this.r[i] = node.r;
      this.target[i] = node.targetDist;
      this.degree[i] = node.degree;
      this.parent[i] = node.parentId === null ? -1 : (byId.get(node.parentId) ?? -1);
      this.pinned[i] = node.id === pinnedId ? 1 : 0;
      if (node.degree === 1) {
        maxR = Math.max(maxR, node.r);
        firsts++;
      }
      const list = byDegree.get(node.degree);
      if (list) list.push(i);
      else byDegree.set(node.degree, [i]);
    });
    const lists = new Map([...byDegree].map(([d, list]) => [d, Int32Array.from(list)]));
    for (let i = 0; i < n; i++) this.sameDegree.push(lists.get(this.degree[i]!)!);
    this.found = new Int32Array(firsts);
    let size = 64;
    while (size < firsts * 2) size *= 2;
    this.mask = size - 1;
    this.head = new Int32Array(size).fill(-1);
    this.seen = new Int32Array(size);
    this.maxR = maxR;
    // Half the farthest reach: a node looks at the few cells its own reach touches.
    this.cellSize = Math.max(1, REACH_FIRST * maxR);
    this.margin = Math.max(1, maxR);
    this.listStart = new Int32Array(n + 1);
    this.anchorX = new Float64Array(n);
    this.anchorY = new Float64Array(n);
    for (let i = 0; i < n; i++) if (this.degree[i] === 1) this.place(i);
  }

  /** Whether every contact has a place a grid cell can hold. */
  finite(): boolean {
    for (let i = 0; i < this.count; i++) {
      if (this.degree[i] === 1 && !(Number.isFinite(this.px[i]) && Number.isFinite(this.py[i]))) return false;
    }
    return true;
  }

  private bucketAt(i: number): number {
    return bucketOf(Math.floor(this.px[i]! / this.cellSize), Math.floor(this.py[i]! / this.cellSize), this.mask);
  }

  private place(i: number): void {
    const b = this.bucketAt(i);
    const first = this.head[b]!;
    this.bucket[i] = b;
    this.next[i] = first;
    this.prev[i] = -1;
    if (first >= 0) this.prev[first] = i;
    this.head[b] = i;
  }

  private moved(i: number): void {
    if (this.bucketAt(i) === this.bucket[i]) return;
    const before = this.prev[i]!;
    const after = this.next[i]!;
    if (before >= 0) this.next[before] = after;
    else this.head[this.bucket[i]!] = after;
    if (after >= 0) this.prev[after] = before;
    this.place(i);
  }

  step(): void {
    while (!this.stepPart(this.count));
  }

  /** Where the step under way has got to, and the farthest move in it so far. */
  private cursor = 0;
  private movedSoFar = 0;

  /** Moves up to `nodes` more nodes of the step under way; true once the step is complete. */
  stepPart(nodes: number): boolean {
    const { px, py, vx, vy, r, degree } = this;
    if (this.cursor === 0) {
      // Lists pay off once contacts move little per step; while they fly, searching is cheaper.
      if (!this.listsValid && this.lastMove < (this.margin * this.margin) / 64) this.makeLists();
      this.movedSoFar = 0;
    }
    let moved = this.movedSoFar;
    const end = Math.min(this.count, this.cursor + Math.max(1, nodes));
    for (let i = this.cursor; i < end; i++) {
      if (this.pinned[i]) continue;
      const d = degree[i]!;
      if (d > 1) {
        const p = this.parent[i]!;
        if (p >= 0) {
          const dx = px[i]! - px[p]!;
          const dy = py[i]! - py[p]!;
          const l = length(dx, dy);
          const f = (l - (110 + 80 * d)) * 0.022;
          vx[i] = vx[i]! - (dx / l) * f;
          vy[i] = vy[i]! - (dy / l) * f;
        }
        for (const j of this.sameDegree[i]!) {
          if (j === i) continue;
          const dx = px[i]! - px[j]!;
          const dy = py[i]! - py[j]!;
          const l = length(dx, dy);
          if (l < REACH_OUTER * (r[i]! + r[j]!)) {
            vx[i] = vx[i]! + (dx / l) * (REPEL_OUTER / (l * l));
            vy[i] = vy[i]! + (dy / l) * (REPEL_OUTER / (l * l));
          }
        }
        px[i] = px[i]! + vx[i]! * 0.75;
        py[i] = py[i]! + vy[i]! * 0.75;
      } else {
        const x = px[i]!;
        const y = py[i]!;
        const ri = r[i]!;
        const l0 = length(x, y);
        let fx = -(x / l0) * (l0 - this.target[i]!) * RADIAL;
        let fy = -(y / l0) * (l0 - this.target[i]!) * RADIAL;
        let near: Int32Array;
        let from = 0;
        let to: number;
        if (this.listsValid) {
          near = this.listItems;
          from = this.listStart[i]!;
          to = this.listStart[i + 1]!;
        } else {
          near = this.found;
          to = this.gather(i, 0);
        }
        for (let c = from; c < to; c++) {
          const j = near[c]!;
          const dx = x - px[j]!;
          const dy = y - py[j]!;
          const l = length(dx, dy);
          if (l < REACH_FIRST * (ri + r[j]!)) {
            fx += (dx / l) * (REPEL_FIRST / (l * l));
            fy += (dy / l) * (REPEL_FIRST / (l * l));
          }
        }
        const sx = (vx[i]! + fx) * 0.83;
        const sy = (vy[i]! + fy) * 0.83;
        vx[i] = sx;
        vy[i] = sy;
        px[i] = x + sx;
        py[i] = y + sy;
        this.moved(i);
        const mx = px[i]! - this.anchorX[i]!;
        const my = py[i]! - this.anchorY[i]!;
        // Beyond half the margin a list may miss a pair: search the grid for the rest of the step.
        if (!(mx * mx + my * my <= (this.margin * this.margin) / 4)) this.listsValid = false;
        const step = sx * sx + sy * sy;
        if (!(step <= moved)) moved = step;
      }
      vx[i] = vx[i]! * 0.84;
      vy[i] = vy[i]! * 0.84;
    }
    this.movedSoFar = moved;
    this.cursor = end;
    if (end < this.count) return false;
    this.cursor = 0;
    this.lastMove = moved;
    return true;
  }

  /**
   * The contacts near contact i, in list order, into `found` from `offset`: those within reach plus
   * `extra`. Returns where the run ends.
   */
  private gather(i: number, extra: number): number {
    const { px, py, r, head, next, seen, found, mask, cellSize, maxR } = this;
    const x = px[i]!;
    const y = py[i]!;
    const ri = r[i]!;
    let count = 0;
    // Only the cells the node's own reach can touch: 3 × (its radius + the largest radius).
    const span = REACH_FIRST * (ri + maxR) + extra;
    const x0 = Math.floor((x - span) / cellSize);
    const x1 = Math.floor((x + span) / cellSize);
    const y0 = Math.floor((y - span) / cellSize);
    const y1 = Math.floor((y + span) / cellSize);
    // A place far out of scale (or not a number) would mean a vast or endless walk over cells;
    // such a contact compares itself with every other instead.
    if (!(x1 - x0 <= 64 && y1 - y0 <= 64)) return this.scanAll(i, extra);
    const stamp = ++this.stamp;
    for (let gx = x0; gx <= x1; gx++) {
      for (let gy = y0; gy <= y1; gy++) {
        const b = bucketOf(gx, gy, mask);
        if (seen[b] === stamp) continue;
        seen[b] = stamp;
        // The contact itself is met here too; it is taken out once the run is in order.
        for (let j = head[b]!; j >= 0; j = next[j]!) {
          const dx = x - px[j]!;
          const dy = y - py[j]!;
          const reach = REACH_FIRST * (ri + r[j]!) + extra;
          // A little slack here; the exact test on the length follows in list order. Written
          // without a branch: whether a candidate is near is as good as a coin toss.
          found[count] = j;
          count += +(dx * dx + dy * dy < reach * reach * 1.000001);
        }
      }
    }
    if (count > 24) found.subarray(0, count).sort();
    else insertionSorted(found, count);
    let k = 0;
    while (k < count && found[k] !== i) k++;
    if (k === count) return count;
    found.copyWithin(k, k + 1, count);
    return count - 1;
  }

  /** The same as `gather`, by comparing contact i with every other contact. */
  private scanAll(i: number, extra: number): number {
    const { px, py, r, degree, found } = this;
    let count = 0;
    for (let j = 0; j < this.count; j++) {
      if (j === i || degree[j] !== 1) continue;
      const l = length(px[i]! - px[j]!, py[i]! - py[j]!);
      if (!(l >= REACH_FIRST * (r[i]! + r[j]!) + extra)) found[count++] = j;
    }
    return count;
  }

  /** Makes every contact's neighbour list afresh, from where the contacts stand now. */
  private makeLists(): void {
    let size = 0;
    for (let i = 0; i < this.count; i++) {
      this.listStart[i] = size;
      this.anchorX[i] = this.px[i]!;
      this.anchorY[i] = this.py[i]!;
      if (this.degree[i] !== 1) continue;
      const count = this.gather(i, this.margin);
      if (size + count > this.listItems.length) {
        const grown = new Int32Array(Math.max(2 * this.listItems.length, size + count));
        grown.set(this.listItems.subarray(0, size));
        this.listItems = grown;
      }
      this.listItems.set(this.found.subarray(0, count), size);
      size += count;
    }
    this.listStart[this.count] = size;
    this.listsValid = true;
  }

  /** Puts node i at (x, y), still, and keeps it there. */
  hold(i: number, x: number, y: number): void {
    this.px[i] = x;
    this.py[i] = y;
    this.vx[i] = 0;
    this.vy[i] = 0;
    this.pinned[i] = 1;
    if (this.degree[i] === 1) {
      this.moved(i);
      // The lists were made around where it stood; it may now be anywhere.
      this.listsValid = false;
    }
  }

  unpack(nodes: GraphNode[]): void {
    nodes.forEach((n, i) => {
      n.px = this.px[i]!;
      n.py = this.py[i]!;
      n.vx = this.vx[i]!;
      n.vy = this.vy[i]!;
    });
  }
}

/**
 * A layout settling over many steps, a few at a time: the packed nodes are kept between runs, so
 * that running it in parts comes to exactly what running it at once does.
 */
export class Settler {
  private readonly packed: Packed | null;
  private left: number;

  constructor(
    private readonly nodes: GraphNode[],
    steps: number,
    private readonly pinnedId: string | null = null,
  ) {
    this.left = nodes.length === 0 ? 0 : Math.max(0, steps);
    const packed = this.left > 0 ? new Packed(nodes, pinnedId) : null;
    // Places that are not finite fit no cell; such a layout takes the plain step.
    this.packed = packed && packed.finite() ? packed : null;
  }

  get done(): boolean {
    return this.left === 0;
  }

  /** One step; false once every step has run. */
  step(): boolean {
    const left = this.left;
    while (this.left === left && left > 0) this.part(Infinity);
    return this.left > 0;
  }

  /**
   * Up to `nodes` nodes' worth of the step under way, so that a step over many nodes can be
   * spread out too; false once every step has run.
   */
  part(nodes: number): boolean {
    if (this.left === 0) return false;
    let complete = true;
    if (this.packed) complete = this.packed.stepPart(nodes);
    else pairwiseLayoutStep(this.nodes, this.pinnedId);
    if (complete) this.left--;
    return this.left > 0;
  }

  /** Holds node `index` where it is put, out of the steps still to run. */
  hold(index: number, x: number, y: number): void {
    const n = this.nodes[index];
    if (!n) return;
    n.px = x;
    n.py = y;
    n.vx = 0;
    n.vy = 0;
    this.packed?.hold(index, x, y);
  }

  /** Writes where the nodes stand back into them. */
  write(): void {
    this.packed?.unpack(this.nodes);
  }
}

/** Runs `steps` layout steps, with one node held in place if named. */
export function settle(nodes: GraphNode[], steps: number, pinnedId: string | null = null): void {
  const settler = new Settler(nodes, steps, pinnedId);
  while (settler.step());
  settler.write();
}

/** One layout step: the same as `pairwiseLayoutStep`, at the cost of the neighbours only. */
export function layoutStep(nodes: GraphNode[], pinnedId: string | null = null): void {
  settle(nodes, 1, pinnedId);
}
