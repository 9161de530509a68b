// Draws one frame of the graph on a 2D canvas context from the scene as it stands. Nothing is kept
// between frames except the colour cache.
import { GRAPH, nodeColour, rgbaOf } from "./colour";
import { visibleParts, worldViewBox } from "./cull";
import type { GraphTexts } from "./graphTexts";
import type { GraphNode } from "./nodes";
import type { GraphScene } from "./scene";

export const FONT_STACK = 'Inter, "Noto Sans SC", -apple-system, "PingFang SC", system-ui, sans-serif';

export interface FrameInputs {
  catColor: Readonly<Record<string, string>>;
  filter: string | null;
  /** The words drawn, in the reader's language. */
  texts: GraphTexts;
  /** Device pixels per CSS pixel. */
  dpr: number;
  now: number;
}

type Ctx = CanvasRenderingContext2D;
type Rgba = ReturnType<typeof rgbaOf>;

const TAU = 2 * Math.PI;
/** Up to this many contacts, every node is drawn in full whatever its size on screen. */
const MAX_EXACT = 300;
/** On-screen radius (CSS pixels) under which a node's details cannot be seen. */
const TINY_RADIUS = 2;
// (Contacts are at least 12 units across, so a tiny node's labels would be under 2 pixels tall.)
const DASH_MIDDLE = (u: number) => [5 * u, 6 * u];
const DASH_LOW = (u: number) => [2.5 * u, 9 * u];
const DASH_OUTER = (u: number) => [3 * u, 8 * u];
const LINK_ALPHA = [0.4, 0.25, 0.15, 0.1, 0.07];
const NODE_ALPHA = [0.85, 0.65, 0.45, 0.32, 0.22];
const RINGS = [
  { radius: 108, colour: GRAPH.red, alpha: 0.72, inner: 0.07 },
  { radius: 170, colour: GRAPH.amber, alpha: 0.62, inner: 0.03 },
  { radius: 238, colour: GRAPH.blue, alpha: 0.52, inner: 0.03 },
];

/** The tooltip's lines for a node. */
export function tooltipLines(n: GraphNode, texts: GraphTexts): string[] {
  if (n.degree > 1) return [`${n.degree}° ${texts.depth(n.degree)}`, texts.illustrative];
  return [
    `${texts.interactions(n.interactions)} · ${texts.trend[n.trend]}`,
    `${n.company || "—"} · ${texts.frequency(n.freqScore)}`,
  ];
}

/** Which names show: emphasised, tagged, the 22 strongest drawn, or close enough to read. */
export function nameShown(n: GraphNode, emphasised: boolean, s: number): boolean {
  if (emphasised || n.contact?.category_id) return true;
  if (n.degree === 1) return n.rank < 22 || s > 1.25;
  return s > 1.35;
}

export class Painter {
  private readonly rgba: Rgba;

  constructor(
    private readonly ctx: Ctx,
    rgba: Rgba,
  ) {
    this.rgba = rgba;
  }

  /** The picture's transform for this frame, from world units to device pixels. */
  private world: DOMMatrix2DInit = { a: 1, b: 0, c: 0, d: 1, e: 0, f: 0 };

  /**
   * Moves the origin to a world point with the axes upright: the picture's scale without its turn.
   * Drawing there with a plain scale is the same as turning back at that point, and cheaper to draw.
   */
  private upright(x: number, y: number): void {
    const { a = 1, b = 0, c = 0, d = 1, e = 0, f = 0 } = this.world;
    this.ctx.setTransform(this.uprightScale, 0, 0, this.uprightScale, a * x + c * y + e, b * x + d * y + f);
  }

  private uprightScale = 1;

  /** Text kept upright while the picture turns. */
  private text(str: string, x: number, y: number): void {
    this.upright(x, y);
    this.ctx.fillText(str, 0, 0);
    this.ctx.setTransform(this.world);
  }

  private haloText(str: string, x: number, y: number): void {
    this.upright(x, y);
    this.ctx.strokeText(str, 0, 0);
    this.ctx.fillText(str, 0, 0);
    this.ctx.setTransform(this.world);
  }

  private disc(x: number, y: number, r: number): void {
    this.ctx.beginPath();
    this.ctx.arc(x, y, Math.max(0, r), 0, TAU);
  }

  /** A disc filled with a radial gradient of one colour, from alpha a0 at r0 to 0 at its edge. */
  private glow(x: number, y: number, r: number, colour: string, a0: number, r0 = 0): void {
    if (r <= 0) return;
    const g = this.ctx.createRadialGradient(x, y, r0, x, y, r);
    g.addColorStop(0, this.rgba(colour, a0));
    g.addColorStop(1, this.rgba(colour, 0));
    this.ctx.fillStyle = g;
    this.disc(x, y, r);
    this.ctx.fill();
  }

  paint(scene: GraphScene, f: FrameInputs): void {
    const { ctx, rgba } = this;
    const { width, height } = scene.size;
    const { x: panX, y: panY, s } = scene.view;
    const T = scene.clock;
    const angle = scene.angle;
    const u = 1 / s;
    const P = 2 * Math.sin(1.8 * T);

    ctx.setTransform(f.dpr, 0, 0, f.dpr, 0, 0);
    ctx.fillStyle = GRAPH.background;
    ctx.fillRect(0, 0, width, height);

    // Stars, drifting a little with the pan.
    for (const st of scene.stars) {
      const w = 0.55 + 0.45 * Math.sin(T * st.sp + st.ph);
      const x = (((st.x * width + 0.04 * panX) % width) + width) % width;
      const y = (((st.y * height + 0.04 * panY) % height) + height) % height;
      ctx.fillStyle = st.gold ? rgba(GRAPH.gold, st.a * w * 0.9) : rgba(GRAPH.paleStar, st.a * w);
      this.disc(x, y, st.r);
      ctx.fill();
    }

    ctx.translate(width / 2 + panX, height / 2 + panY);
    ctx.scale(s, s);
    ctx.rotate(angle);
    this.world = ctx.getTransform();
    this.uprightScale = f.dpr * s;

    const nodes = scene.nodes;
    const byId = new Map<string, GraphNode>();
    for (const n of nodes) if (!byId.has(n.id)) byId.set(n.id, n);
    const colourOf = new Map<GraphNode, string>();
    for (const n of nodes) colourOf.set(n, nodeColour(n, f.catColor));
    const dim = (n: GraphNode) => (f.filter !== null && n.contact?.category_id !== f.filter ? 0.12 : 1);
    // Beyond a page of contacts (a tag filter draws all of its tag), nodes smaller on screen than a
    // few pixels are drawn plainly: their shading, letters and badges could not be seen anyway.
    const many = scene.contactCount > MAX_EXACT;
    const tiny = (n: GraphNode) => many && n.r * s < TINY_RADIUS;

    // Central glow.
    {
      const g = ctx.createRadialGradient(0, 0, 0, 0, 0, 460);
      g.addColorStop(0, rgba(GRAPH.gold, 0.07));
      g.addColorStop(0.5, rgba(GRAPH.gold, 0.025));
      g.addColorStop(1, rgba(GRAPH.gold, 0));
      ctx.fillStyle = g;
      this.disc(0, 0, 460);
      ctx.fill();
    }

    // A faint web among the first eight.
    ctx.strokeStyle = rgba(GRAPH.gold, 0.04);
    ctx.lineWidth = 0.5 * u;
    const web = nodes.slice(0, 8);
    for (let i = 0; i < web.length; i++) {
      for (let j = i + 1; j < web.length; j++) {
        const a = web[i]!;
        const b = web[j]!;
        if (Math.hypot(a.px - b.px, a.py - b.py) < 200) {
          ctx.beginPath();
          ctx.moveTo(a.px, a.py);
          ctx.lineTo(b.px, b.py);
          ctx.stroke();
        }
      }
    }

    // Zone rings.
    for (const [i, ring] of RINGS.entries()) {
      const g = ctx.createRadialGradient(0, 0, 0, 0, 0, ring.radius);
      g.addColorStop(0, rgba(ring.colour, ring.inner));
      g.addColorStop(1, rgba(ring.colour, 0.02));
      ctx.fillStyle = g;
      this.disc(0, 0, ring.radius);
      ctx.fill();
      ctx.setLineDash([5 * u, 6 * u]);
      ctx.strokeStyle = rgba(ring.colour, 0.42);
      ctx.lineWidth = 1.2 * u;
      this.disc(0, 0, ring.radius);
      ctx.stroke();
      ctx.setLineDash([]);
      ctx.fillStyle = rgba(ring.colour, Math.min(1, ring.alpha + 0.2));
      this.disc(ring.radius + 4, 0, 3);
      ctx.fill();
      ctx.font = `${8.5 * u}px ${FONT_STACK}`;
      ctx.textAlign = "left";
      ctx.textBaseline = "middle";
      ctx.fillStyle = rgba(ring.colour, ring.alpha);
      this.text(f.texts.rings[i]!, ring.radius + 12, 0);
    }

    // Links, with their pulses.
    const pulsesOn = new Map<string, number[]>();
    for (const p of scene.pulses) {
      const list = pulsesOn.get(p.nodeId);
      if (list) list.push(p.t);
      else pulsesOn.set(p.nodeId, [p.t]);
    }
    ctx.lineCap = "round";
    const faintLinks = new Map<string, Path2D>();
    // Links are drawn only where they may be seen; a wide margin keeps their ends and caps whole.
    const inView = worldViewBox(scene.view, angle, scene.size, 40);
    for (const n of nodes) {
      const parent = n.parentId === null ? undefined : byId.get(n.parentId);
      const fx = parent ? parent.px : 0;
      const fy = parent ? parent.py : 0;
      const c = colourOf.get(n)!;
      const q = dim(n);
      const hovered = scene.hovered === n.id;
      const high = n.freqScore > 60;
      const middle = n.freqScore >= 25 && n.freqScore <= 60;
      const base = n.degree === 1 ? (high ? 0.65 : 0.22) : (LINK_ALPHA[n.degree - 2] ?? 0.07);
      const g = (hovered ? 0.9 : base) * q;
      const dx = n.px - fx;
      const dy = n.py - fy;
      const l = Math.hypot(dx, dy) || 1;
      const cx = (fx + n.px) / 2 + (-dy / l) * 0.14 * l;
      const cy = (fy + n.py) / 2 + (dx / l) * 0.14 * l;
      const parts = visibleParts([fx, fy, cx, cy, n.px, n.py], inView);
      const ts = pulsesOn.get(n.id);
      if (parts.length === 0) continue;
      if (tiny(n) && !hovered) {
        // Too small to see its shading: one colour, drawn together with the links like it.
        const width = n.degree === 1 ? 1 + Math.round((n.ds / 100) * 11) * 0.2 : 0.7;
        const key = `${c}|${g.toFixed(2)}|${width}|${n.degree === 1 ? (high ? 0 : middle ? 1 : 2) : n.degree === 2 ? 0 : 3}`;
        const path = faintLinks.get(key) ?? new Path2D();
        faintLinks.set(key, path);
        for (const [x0, y0, qx, qy, x1, y1] of parts) {
          path.moveTo(x0, y0);
          path.quadraticCurveTo(qx, qy, x1, y1);
        }
      } else {
        const grad = ctx.createLinearGradient(fx, fy, n.px, n.py);
        grad.addColorStop(0, rgba(n.degree === 1 ? GRAPH.gold : c, 0.45 * g));
        grad.addColorStop(1, rgba(c, g));
        ctx.strokeStyle = grad;
        ctx.lineWidth = ((n.degree === 1 ? 1 + (n.ds / 100) * 2.2 : 0.7) + (hovered ? 1 : 0)) * u;
        if (n.degree === 1) ctx.setLineDash(high ? [] : middle ? DASH_MIDDLE(u) : DASH_LOW(u));
        else ctx.setLineDash(n.degree === 2 ? [] : DASH_OUTER(u));
        ctx.beginPath();
        for (const [x0, y0, qx, qy, x1, y1] of parts) {
          ctx.moveTo(x0, y0);
          ctx.quadraticCurveTo(qx, qy, x1, y1);
        }
        ctx.stroke();
      }
      if (ts) {
        for (const t of ts) {
          const a = Math.sin(Math.PI * t) * (n.degree === 1 ? 0.85 : 0.4);
          if (a < 0.02) continue;
          const mt = 1 - t;
          ctx.fillStyle = rgba(c, a);
          this.disc(mt * mt * fx + 2 * mt * t * cx + t * t * n.px, mt * mt * fy + 2 * mt * t * cy + t * t * n.py, 2.5);
          ctx.fill();
        }
      }
    }
    for (const [key, path] of faintLinks) {
      const [c, g, width, dash] = key.split("|");
      ctx.strokeStyle = rgba(c!, 0.7 * Number(g));
      ctx.lineWidth = Number(width) * u;
      ctx.setLineDash([[], DASH_MIDDLE(u), DASH_LOW(u), DASH_OUTER(u)][Number(dash)]!);
      ctx.stroke(path);
    }
    ctx.setLineDash([]);

    // The core: the user.
    for (let k = 0; k < 3; k++) {
      ctx.strokeStyle = rgba(GRAPH.gold, Math.max(0, 0.08 - 0.025 * k + 0.03 * Math.sin(2 * T + k)));
      ctx.lineWidth = (1.5 - 0.3 * k) * u;
      this.disc(0, 0, 42 + 14 * k + P * (k + 1) * 0.5);
      ctx.stroke();
    }
    this.glow(0, 0, 42 + P, GRAPH.gold, 0.28);
    {
      const g = ctx.createRadialGradient(-7, -7, 2, 0, 0, 25);
      g.addColorStop(0, GRAPH.goldLight);
      g.addColorStop(0.6, GRAPH.gold);
      g.addColorStop(1, rgba(GRAPH.gold, 0.6));
      ctx.fillStyle = g;
      this.disc(0, 0, 25);
      ctx.fill();
      ctx.strokeStyle = rgba(GRAPH.goldLight, 0.6);
      ctx.lineWidth = 1.5;
      ctx.stroke();
      ctx.font = `bold 13px ${FONT_STACK}`;
      ctx.textAlign = "center";
      ctx.textBaseline = "middle";
      ctx.fillStyle = GRAPH.background;
      this.text(f.texts.me, 0, 0);
    }

    // Nodes: first the tiny ones as plain dots, one path per colour, then the rest in full.
    const dragged = scene.drag?.id ?? null;
    const plain = (n: GraphNode) => tiny(n) && scene.hovered !== n.id && dragged !== n.id && scene.located?.id !== n.id;
    // Off screen: beyond the view by more than its glow, ripple and labels reach.
    const away = (n: GraphNode) => {
      const m = 5 * n.r + 120 * u;
      return n.px < inView.left - m || n.px > inView.right + m || n.py < inView.top - m || n.py > inView.bottom + m;
    };
    if (many) {
      const dots = new Map<string, Path2D>();
      for (const n of nodes) {
        if (!plain(n) || away(n)) continue;
        const a = (n.degree === 1 ? 1 : (NODE_ALPHA[n.degree - 2] ?? 0.22)) * dim(n);
        const key = rgba(colourOf.get(n)!, 0.85 * a);
        const path = dots.get(key) ?? new Path2D();
        dots.set(key, path);
        path.moveTo(n.px + n.r, n.py);
        path.arc(n.px, n.py, n.r, 0, TAU);
      }
      for (const [colour, path] of dots) {
        ctx.fillStyle = colour;
        ctx.fill(path);
      }
    }
    ctx.lineJoin = "round";
    for (const n of nodes) {
      if ((many && plain(n)) || away(n)) continue;
      const c = colourOf.get(n)!;
      const q = dim(n);
      const emphasised = scene.hovered === n.id || dragged === n.id;
      const a = (n.degree === 1 ? 1 : (NODE_ALPHA[n.degree - 2] ?? 0.22)) * q;
      const distance = Math.hypot(n.px, n.py);
      let R = n.r;
      if (scene.mode === "breathe") {
        const sector = Math.floor(((Math.atan2(n.py, n.px) + Math.PI) / TAU) * 5);
        R = n.r * (1 + 0.45 * Math.sin(5 * T - 0.018 * distance + 0.6 * sector));
      }
      const tagged = Boolean(n.contact?.category_id);

      if (scene.located?.id === n.id && f.now < scene.located.until) {
        ctx.lineWidth = 2 * u;
        for (let j = 0; j < 3; j++) {
          const ph = (1.6 * T + j / 3) % 1;
          ctx.strokeStyle = rgba(GRAPH.gold, (1 - ph) * 0.9);
          this.disc(n.px, n.py, n.r + ph * n.r * 3.2);
          ctx.stroke();
        }
      }
      if (tagged && !emphasised) {
        this.glow(n.px, n.py, n.r * (2.2 + 0.18 * Math.sin(2 * T + 0.01 * distance)), c, 0.28, 0.6 * n.r);
      }
      if (emphasised) {
        for (let m = 0; m < 4; m++) {
          ctx.strokeStyle = rgba(c, (0.18 - 0.04 * m) * a);
          ctx.lineWidth = (1.2 - 0.2 * m) * u;
          this.disc(n.px, n.py, n.r * (1.5 + 0.8 * m) + 3 * Math.sin(3 * T + m));
          ctx.stroke();
        }
        this.glow(n.px, n.py, 2.6 * n.r, c, 0.22 * a);
      }

      // The body.
      if (R > 0) {
        const g = ctx.createRadialGradient(n.px - 0.32 * R, n.py - 0.32 * R, 0.1 * R, n.px, n.py, R);
        g.addColorStop(0, rgba(c, 0.98 * a));
        g.addColorStop(0.5, rgba(c, 0.85 * a));
        g.addColorStop(1, rgba(c, 0.4 * a));
        ctx.fillStyle = g;
        this.disc(n.px, n.py, R);
        ctx.fill();
        ctx.fillStyle = `rgba(255,255,255,${0.24 * a})`;
        this.disc(n.px - 0.28 * R, n.py - 0.3 * R, 0.25 * R);
        ctx.fill();
        ctx.strokeStyle = rgba(c, emphasised ? 0.9 : 0.5 * a);
        ctx.lineWidth = (emphasised ? 2.2 : 1.2) * u;
        this.disc(n.px, n.py, R);
        ctx.stroke();
      }

      ctx.textAlign = "center";
      ctx.textBaseline = "middle";
      ctx.font = `bold ${0.6 * n.r}px ${FONT_STACK}`;
      ctx.fillStyle = `rgba(255,255,255,${0.96 * a})`;
      this.text(n.avatar, n.px, n.py);

      if (n.degree > 1) {
        ctx.font = `6.5px ${FONT_STACK}`;
        ctx.fillStyle = rgba(c, 0.9);
        this.text(`${n.degree}°`, n.px + 0.72 * n.r, n.py - 0.72 * n.r);
      } else if (n.trend !== "flat") {
        this.badge(n);
      }

      if (nameShown(n, emphasised, s)) {
        ctx.textAlign = "center";
        ctx.textBaseline = "top";
        ctx.font = `${emphasised ? "bold " : ""}${n.degree === 1 ? 9.5 : 7.5}px ${FONT_STACK}`;
        ctx.strokeStyle = "rgba(5,7,13,0.92)";
        ctx.lineWidth = 3;
        ctx.fillStyle = emphasised
          ? "#ffffff"
          : n.degree === 1
            ? "#d8e4f5"
            : rgba(GRAPH.muted, Math.min(1, 0.4 + (s - 1) * 0.5));
        this.haloText(n.name, n.px, n.py + n.r + 4);
      }

      if (!emphasised) {
        ctx.textAlign = "center";
        ctx.textBaseline = "top";
        if (n.degree === 1) {
          const line = n.company || n.industry;
          if (line && s > 1.8) {
            ctx.font = `7px ${FONT_STACK}`;
            ctx.fillStyle = rgba(GRAPH.company, Math.min(0.8, (s - 1.8) * 1.5));
            this.text(line, n.px, n.py + n.r + 16);
          }
          if (s > 2.2) {
            ctx.font = `7.5px ${FONT_STACK}`;
            ctx.fillStyle = rgba(c, Math.min(0.85, (s - 2.2) * 2));
            this.text(f.texts.score(Math.round(n.ds)), n.px, n.py + n.r + 26);
          }
        } else if (s > 1.8) {
          ctx.font = `6.5px ${FONT_STACK}`;
          ctx.fillStyle = rgba(c, Math.min(0.7, (s - 1.8) * 1.2));
          this.text(f.texts.degree(n.degree), n.px, n.py + n.r + 14);
        }
      }
    }

    // Back to the screen: the vignette, the tooltip and the zoom read-out.
    ctx.setTransform(f.dpr, 0, 0, f.dpr, 0, 0);
    {
      const g = ctx.createRadialGradient(
        width / 2,
        height / 2,
        0.32 * Math.min(width, height),
        width / 2,
        height / 2,
        0.72 * Math.max(width, height),
      );
      g.addColorStop(0, "rgba(5,7,13,0)");
      g.addColorStop(1, "rgba(5,7,13,0.55)");
      ctx.fillStyle = g;
      ctx.fillRect(0, 0, width, height);
    }
    const hovered = scene.drag ? undefined : scene.node(scene.hovered);
    if (hovered) this.tooltip(scene, hovered, f.texts);
    ctx.font = `10px ${FONT_STACK}`;
    ctx.textAlign = "right";
    ctx.textBaseline = "top";
    ctx.fillStyle = rgba(GRAPH.gold, 0.35);
    ctx.fillText(`${Math.round(100 * s)}%`, width - 12, 12);
  }

  /** The rising or falling badge at the node's upper right, its triangle kept upright. */
  private badge(n: GraphNode): void {
    const ctx = this.ctx;
    const colour = n.trend === "up" ? GRAPH.rising : GRAPH.red;
    this.upright(n.px + 0.75 * n.r, n.py - 0.75 * n.r);
    ctx.fillStyle = this.rgba(GRAPH.panel, 0.95);
    this.disc(0, 0, 7);
    ctx.fill();
    ctx.strokeStyle = colour;
    ctx.lineWidth = 1.5;
    ctx.stroke();
    const k = n.trend === "up" ? 1 : -1;
    ctx.fillStyle = colour;
    ctx.beginPath();
    ctx.moveTo(0, -3.4 * k);
    ctx.lineTo(-3.4, 2.38 * k);
    ctx.lineTo(3.4, 2.38 * k);
    ctx.closePath();
    ctx.fill();
    ctx.setTransform(this.world);
  }

  private tooltip(scene: GraphScene, n: GraphNode, texts: GraphTexts): void {
    const ctx = this.ctx;
    const { width } = scene.size;
    const lines = tooltipLines(n, texts);
    const accent =
      n.degree > 1 ? nodeColour(n, {}) : n.trend === "up" ? GRAPH.rising : n.trend === "down" ? GRAPH.red : GRAPH.muted;
    ctx.font = `12.5px ${FONT_STACK}`;
    const boxW = Math.max(...lines.map((l) => ctx.measureText(l).width)) + 28;
    const boxH = 21.5 * lines.length + 18;
    const at = scene.project(n);
    const left = Math.min(width - boxW - 8, Math.max(8, at.x - boxW / 2));
    const top = Math.max(8, at.y - n.r * scene.view.s - boxH - 14);
    roundedRect(ctx, left, top, boxW, boxH, 10);
    ctx.fillStyle = this.rgba(GRAPH.panel, 0.96);
    ctx.fill();
    ctx.strokeStyle = this.rgba(accent, 0.5);
    ctx.lineWidth = 1.4;
    ctx.stroke();
    ctx.textAlign = "center";
    ctx.textBaseline = "top";
    lines.forEach((line, k) => {
      ctx.fillStyle = k === 0 ? accent : GRAPH.muted;
      ctx.fillText(line, left + boxW / 2, top + 9 + 21.5 * k);
    });
  }
}

/** A rectangle with corners of one radius, drawn as four arcs. */
function roundedRect(ctx: Ctx, x: number, y: number, w: number, h: number, r: number): void {
  ctx.beginPath();
  ctx.moveTo(x + r, y);
  ctx.arcTo(x + w, y, x + w, y + h, r);
  ctx.arcTo(x + w, y + h, x, y + h, r);
  ctx.arcTo(x, y + h, x, y, r);
  ctx.arcTo(x, y, x + w, y, r);
  ctx.closePath();
}
