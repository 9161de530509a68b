// Everything the graph remembers while it is on screen, and what the pointer, the wheel and the
// clock do to it. No drawing and no DOM here: the view feeds it events, the painter reads it.
import type { Contact } from "../../data/records";
import { layoutStep, Settler } from "./layoutStep";
import { buildNodes, type GraphNode } from "./nodes";
import { SAMPLE_NAMES } from "./sampleNames";
import { runSlice } from "./slices";
import {
  centreOn,
  fitView,
  flyStep,
  hitTest,
  toScreen,
  toWorld,
  zoomAt,
  type Point,
  type Size,
  type ViewTransform,
} from "./view";

export type Mode = "rotate" | "breathe" | "static";
export const MODES: readonly Mode[] = ["rotate", "breathe", "static"];

export interface Star {
  x: number;
  y: number;
  r: number;
  a: number;
  ph: number;
  sp: number;
  gold: boolean;
}

export interface Pulse {
  nodeId: string;
  t: number;
  speed: number;
}

export const SETTLE_STEPS = 220;
/** Nodes moved between looks at the clock while a layout settles in slices. */
const SETTLE_PART = 256;
export const RIPPLE_MS = 2800;
/** Below this many counter points a press and release is a click. */
export const CLICK_LIMIT = 6;

export function makeStars(random: () => number): Star[] {
  return Array.from({ length: 160 }, () => ({
    x: random(),
    y: random(),
    r: 0.4 + 1.1 * random(),
    a: 0.15 + 0.5 * random(),
    ph: random() * 2 * Math.PI,
    sp: 0.4 + 1.1 * random(),
    gold: random() < 0.22,
  }));
}

export class GraphScene {
  nodes: GraphNode[] = [];
  /** How many of the nodes are contacts (the rest illustrate the outer degrees). */
  contactCount = 0;
  view: ViewTransform = { x: 0, y: 0, s: 1 };
  angle = 0;
  inertia: Point = { x: 0, y: 0 };
  fly: ViewTransform | null = null;
  located: { id: string; until: number } | null = null;
  hovered: string | null = null;
  drag: { id: string; ox: number; oy: number } | null = null;
  pan: { x: number; y: number; ox: number; oy: number } | null = null;
  counter = 0;
  clock = 0;
  mode: Mode = "rotate";
  size: Size = { width: 800, height: 600 };
  readonly stars: Star[];
  pulses: Pulse[] = [];
  /** Counts changes to where the nodes are: what was drawn of an older count is out of date. */
  layoutVersion = 0;
  /** With reduced motion the clock stands still: no twinkling, no running pulses, no swelling. */
  still = false;
  /** The layout still settling after a rebuild, if any. */
  settling: Settler | null = null;
  /** Whether the user has pressed, zoomed or flown since the rebuild: then the view stays theirs. */
  private viewMoved = false;
  private measured = false;

  constructor(private readonly random: () => number = Math.random) {
    this.stars = makeStars(random);
  }

  /**
   * New nodes for the drawn contacts, fitted, with fresh pulses: settled and still at once, or,
   * with `inSlices`, settling over the following calls to `settleFor` and fitted again when done.
   */
  rebuild(
    drawn: readonly Contact[],
    depth: number,
    now: number,
    sampleNames: readonly (readonly string[])[] = SAMPLE_NAMES.zh,
    inSlices = false,
  ): void {
    const nodes = buildNodes(drawn, this.nodes, depth, now, this.random, sampleNames);
    this.nodes = nodes;
    this.contactCount = drawn.length;
    this.layoutVersion++;
    this.settling = new Settler(nodes, SETTLE_STEPS);
    this.viewMoved = false;
    this.pulses =
      nodes.length === 0
        ? []
        : Array.from({ length: 12 }, () => ({
            nodeId: nodes[Math.floor(this.random() * nodes.length)]!.id,
            t: this.random(),
            speed: 0.003 + 0.004 * this.random(),
          }));
    if (inSlices) this.fit();
    else this.settleFor(Infinity);
  }

  /**
   * Runs the settling for up to `budget` ms; once it is done the nodes are made still and the view
   * fitted to them, unless the user has moved it meanwhile. True when nothing is left to settle.
   */
  settleFor(budget: number, clock: () => number = () => performance.now()): boolean {
    const settler = this.settling;
    if (!settler) return true;
    const done = runSlice(() => settler.part(SETTLE_PART), budget, clock);
    settler.write();
    this.layoutVersion++;
    if (!done) return false;
    for (const n of this.nodes) {
      n.vx = 0;
      n.vy = 0;
    }
    this.settling = null;
    if (!this.viewMoved) this.fit();
    return true;
  }

  setMode(mode: Mode): void {
    this.mode = mode;
  }

  fit(): void {
    this.view = fitView(this.nodes, this.size);
    this.inertia = { x: 0, y: 0 };
  }

  /** The canvas's CSS size; the first real size fits the view. */
  resize(width: number, height: number): void {
    this.size = { width, height };
    if (!this.measured && width > 0 && height > 0) {
      this.measured = true;
      this.fit();
    }
  }

  node(id: string | null): GraphNode | undefined {
    return id === null ? undefined : this.nodes.find((n) => n.id === id);
  }

  /** Step 1 of a frame: the clock, the turn, inertia, fly-to, and the layout under a dragged node. */
  advance(): void {
    if (!this.still) this.clock += 0.005;
    if (this.mode === "rotate" && !this.pan && !this.drag) this.angle += 0.00045;
    if (!this.pan && (Math.abs(this.inertia.x) > 0.1 || Math.abs(this.inertia.y) > 0.1)) {
      this.view = { ...this.view, x: this.view.x + this.inertia.x, y: this.view.y + this.inertia.y };
      this.inertia = { x: this.inertia.x * 0.92, y: this.inertia.y * 0.92 };
    }
    if (this.fly) {
      const step = flyStep(this.view, this.fly);
      this.view = step.t;
      if (step.done) this.fly = null;
    }
    if (this.drag && !this.settling) {
      layoutStep(this.nodes, this.drag.id);
      this.layoutVersion++;
    }
  }

  /** Whether the picture moves by itself at `now`, so that frames are due with nothing else new. */
  moving(now: number): boolean {
    return (
      !this.still ||
      this.mode !== "static" ||
      this.drag !== null ||
      this.pan !== null ||
      Math.abs(this.inertia.x) > 0.1 ||
      Math.abs(this.inertia.y) > 0.1 ||
      this.fly !== null ||
      this.settling !== null ||
      (this.located !== null && now < this.located.until)
    );
  }

  /** The last step of a frame: the pulses run on along their links. */
  endFrame(): void {
    if (this.still) return;
    for (const p of this.pulses) {
      p.t += p.speed;
      if (p.t > 1) p.t = 0;
    }
  }

  /** Where a node is on screen. */
  project(n: GraphNode): Point {
    return toScreen({ x: n.px, y: n.py }, this.view, this.angle, this.size);
  }

  world(q: Point): Point {
    return toWorld(q, this.view, this.angle, this.size);
  }

  hit(q: Point): GraphNode | null {
    return hitTest(this.nodes, this.world(q), this.view.s);
  }

  press(q: Point): void {
    this.counter = 0;
    this.inertia = { x: 0, y: 0 };
    this.fly = null;
    this.viewMoved = true;
    const n = this.hit(q);
    if (n) {
      const w = this.world(q);
      this.drag = { id: n.id, ox: w.x - n.px, oy: w.y - n.py };
    } else {
      this.pan = { x: q.x, y: q.y, ox: this.view.x, oy: this.view.y };
    }
  }

  move(q: Point): void {
    if (this.drag) {
      const n = this.node(this.drag.id);
      if (n) {
        const w = this.world(q);
        n.px = w.x - this.drag.ox;
        n.py = w.y - this.drag.oy;
        n.vx = 0;
        n.vy = 0;
        this.settling?.hold(this.nodes.indexOf(n), n.px, n.py);
        this.layoutVersion++;
      }
      this.counter += 5;
    } else if (this.pan) {
      const x = this.pan.ox + q.x - this.pan.x;
      const y = this.pan.oy + q.y - this.pan.y;
      this.inertia = { x: x - this.view.x, y: y - this.view.y };
      this.view = { ...this.view, x, y };
      this.counter += Math.abs(q.x - this.pan.x) + Math.abs(q.y - this.pan.y);
    } else {
      const id = this.hit(q)?.id ?? null;
      if (id !== this.hovered) this.hovered = id;
    }
  }

  /** Ends a press; a click on a contact's node gives that contact. */
  release(q: Point): Contact | null {
    const clicked = this.counter < CLICK_LIMIT ? (this.hit(q)?.contact ?? null) : null;
    this.drag = null;
    this.pan = null;
    return clicked;
  }

  /** The pointer left the canvas: a drag or pan ends without a click, and nothing stays hovered. */
  leave(): void {
    this.drag = null;
    this.pan = null;
    this.hovered = null;
  }

  wheel(q: Point, deltaY: number): void {
    this.view = zoomAt(this.view, q, deltaY, this.size);
    this.viewMoved = true;
  }

  /** Flies to a contact's node and rings it, when it is drawn. */
  locate(contactId: string, now: number): void {
    const n = this.nodes.find((x) => x.degree === 1 && x.id === contactId);
    if (!n) return;
    this.fly = centreOn({ x: n.px, y: n.py }, Math.max(this.view.s, 1.5), this.angle);
    this.viewMoved = true;
    this.located = { id: n.id, until: now + RIPPLE_MS };
  }

  pointerCursor(): boolean {
    return !this.drag && !this.pan && this.hovered !== null;
  }
}
