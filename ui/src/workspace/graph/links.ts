// The links from each node to its parent (or to the centre), with their gradients kept while
// their ends and colours stay. Drawn in world units on whatever context is given: the picture
// itself, or a layer that keeps them while nothing moves.
import { GRAPH, type rgbaOf } from "./colour";
import { curveInside, visibleParts, type Box, type Quad } from "./cull";
import type { GraphNode } from "./nodes";

type Rgba = ReturnType<typeof rgbaOf>;
type Ctx = CanvasRenderingContext2D;

const LINK_ALPHA = [0.4, 0.25, 0.15, 0.1, 0.07];

export interface LinkFrame {
  nodes: readonly GraphNode[];
  parents: readonly (GraphNode | undefined)[];
  colours: readonly string[];
  /** 1, or less for nodes outside the filter's tag. */
  dim: (n: GraphNode) => number;
  hovered: string | null;
  /** Nodes too small on screen for their links' shading. */
  tiny: (n: GraphNode) => boolean;
  /** One screen pixel in world units. */
  u: number;
  /** Where links may be seen; parts beyond are not drawn. */
  inView: Box;
}

interface KeptGradient {
  x0: number;
  y0: number;
  x1: number;
  y1: number;
  colour: string;
  alpha: number;
  gradient: CanvasGradient;
}

interface KeptKey {
  colour: string;
  alpha: number;
  key: string;
}

/** A link's curve: from its parent (or the centre) to the node, bowed to one side. */
export function linkCurve(n: GraphNode, parent: GraphNode | undefined, out: Quad): Quad {
  const fx = parent ? parent.px : 0;
  const fy = parent ? parent.py : 0;
  const dx = n.px - fx;
  const dy = n.py - fy;
  const l = Math.hypot(dx, dy) || 1;
  out[0] = fx;
  out[1] = fy;
  out[2] = (fx + n.px) / 2 + (-dy / l) * 0.14 * l;
  out[3] = (fy + n.py) / 2 + (dx / l) * 0.14 * l;
  out[4] = n.px;
  out[5] = n.py;
  return out;
}

export class Links {
  private gradients: (KeptGradient | null)[] = [];
  private plainKeys: (KeptKey | null)[] = [];
  private readonly q: Quad = [0, 0, 0, 0, 0, 0];
  private dashU = Number.NaN;
  private dashes: number[][] = [];

  constructor(private readonly rgba: Rgba) {}

  /** Forgets what was kept for the nodes before. */
  reset(count: number): void {
    this.gradients = new Array<KeptGradient | null>(count).fill(null);
    this.plainKeys = new Array<KeptKey | null>(count).fill(null);
  }

  /** Solid, middle, low and outer dashes at this zoom. */
  dash(u: number): number[][] {
    if (u !== this.dashU) {
      this.dashU = u;
      this.dashes = [[], [5 * u, 6 * u], [2.5 * u, 9 * u], [3 * u, 8 * u]];
    }
    return this.dashes;
  }

  /** The box holding every link, `pad` wider on each side. */
  bounds(fr: Pick<LinkFrame, "nodes" | "parents">, pad: number): Box {
    let left = Infinity;
    let top = Infinity;
    let right = -Infinity;
    let bottom = -Infinity;
    fr.nodes.forEach((n, i) => {
      const [x0, y0, cx, cy, x1, y1] = linkCurve(n, fr.parents[i], this.q);
      left = Math.min(left, x0, cx, x1);
      right = Math.max(right, x0, cx, x1);
      top = Math.min(top, y0, cy, y1);
      bottom = Math.max(bottom, y0, cy, y1);
    });
    return { left: left - pad, top: top - pad, right: right + pad, bottom: bottom + pad };
  }

  draw(ctx: Ctx, fr: LinkFrame): void {
    this.drawSome(ctx, fr, 0, Infinity);
  }

  /**
   * Draws the links from node `from` on until the `clock` passes `until`, checking it every few
   * links; returns the node to go on from, the node count once all are drawn.
   */
  drawSome(
    ctx: Ctx,
    fr: LinkFrame,
    from: number,
    until: number,
    clock: () => number = () => performance.now(),
  ): number {
    const { nodes, parents, colours, u, inView } = fr;
    const [solid, middleDash, lowDash, outerDash] = this.dash(u);
    ctx.lineCap = "round";
    const faint = new Map<string, Path2D>();
    let i = from;
    for (; i < nodes.length; i++) {
      if (i > from && (i - from) % 32 === 0 && until !== Infinity) {
        // Drawn a share at a time, the plain links are stroked as they come: the clock must see
        // what they cost.
        this.strokeFaint(ctx, faint, u);
        if (clock() > until) break;
      }
      const n = nodes[i]!;
      const [fx, fy, cx, cy] = linkCurve(n, parents[i], this.q);
      const whole = curveInside(fx, fy, cx, cy, n.px, n.py, inView);
      const parts = whole ? null : visibleParts([fx, fy, cx, cy, n.px, n.py], inView);
      if (parts !== null && parts.length === 0) continue;
      const c = colours[i]!;
      const hovered = fr.hovered === n.id;
      const high = n.freqScore > 60;
      const middle = n.freqScore >= 25 && n.freqScore <= 60;
      const base = n.degree === 1 ? (high ? 0.65 : 0.22) : (LINK_ALPHA[n.degree - 2] ?? 0.07);
      const g = (hovered ? 0.9 : base) * fr.dim(n);
      if (fr.tiny(n) && !hovered) {
        // Too small to see its shading: one colour, drawn together with the links like it.
        const key = this.plainKey(i, n, c, g, high, middle);
        const path = faint.get(key) ?? new Path2D();
        faint.set(key, path);
        curveTo(path, fx, fy, cx, cy, n.px, n.py, parts);
      } else {
        ctx.strokeStyle = this.gradient(ctx, i, n, fx, fy, c, g);
        ctx.lineWidth = ((n.degree === 1 ? 1 + (n.ds / 100) * 2.2 : 0.7) + (hovered ? 1 : 0)) * u;
        if (n.degree === 1) ctx.setLineDash(high ? solid! : middle ? middleDash! : lowDash!);
        else ctx.setLineDash(n.degree === 2 ? solid! : outerDash!);
        ctx.beginPath();
        curveTo(ctx, fx, fy, cx, cy, n.px, n.py, parts);
        ctx.stroke();
      }
    }
    this.strokeFaint(ctx, faint, u);
    ctx.setLineDash(solid!);
    return i;
  }

  /** Strokes the plain links gathered by look, one path per look, and forgets them. */
  private strokeFaint(ctx: Ctx, faint: Map<string, Path2D>, u: number): void {
    for (const [key, path] of faint) {
      const [c, g, lineWidth, dash] = key.split("|");
      ctx.strokeStyle = this.rgba(c!, 0.7 * Number(g));
      ctx.lineWidth = Number(lineWidth) * u;
      ctx.setLineDash(this.dashes[Number(dash)]!);
      ctx.stroke(path);
    }
    faint.clear();
  }

  private gradient(ctx: Ctx, i: number, n: GraphNode, fx: number, fy: number, c: string, g: number): CanvasGradient {
    const kept = this.gradients[i];
    if (
      kept &&
      kept.x0 === fx &&
      kept.y0 === fy &&
      kept.x1 === n.px &&
      kept.y1 === n.py &&
      kept.colour === c &&
      kept.alpha === g
    ) {
      return kept.gradient;
    }
    const gradient = ctx.createLinearGradient(fx, fy, n.px, n.py);
    gradient.addColorStop(0, this.rgba(n.degree === 1 ? GRAPH.gold : c, 0.45 * g));
    gradient.addColorStop(1, this.rgba(c, g));
    this.gradients[i] = { x0: fx, y0: fy, x1: n.px, y1: n.py, colour: c, alpha: g, gradient };
    return gradient;
  }

  private plainKey(i: number, n: GraphNode, c: string, g: number, high: boolean, middle: boolean): string {
    const kept = this.plainKeys[i];
    if (kept && kept.colour === c && kept.alpha === g) return kept.key;
    const width = n.degree === 1 ? 1 + Math.round((n.ds / 100) * 11) * 0.2 : 0.7;
    const dash = n.degree === 1 ? (high ? 0 : middle ? 1 : 2) : n.degree === 2 ? 0 : 3;
    const key = `${c}|${g.toFixed(2)}|${width}|${dash}`;
    this.plainKeys[i] = { colour: c, alpha: g, key };
    return key;
  }
}

/** Adds a link's curve, or the parts of it in view, to a path. */
function curveTo(
  path: CanvasPath,
  x0: number,
  y0: number,
  cx: number,
  cy: number,
  x1: number,
  y1: number,
  parts: Quad[] | null,
): void {
  if (parts === null) {
    path.moveTo(x0, y0);
    path.quadraticCurveTo(cx, cy, x1, y1);
    return;
  }
  for (const [a0, b0, qx, qy, a1, b1] of parts) {
    path.moveTo(a0, b0);
    path.quadraticCurveTo(qx, qy, a1, b1);
  }
}
