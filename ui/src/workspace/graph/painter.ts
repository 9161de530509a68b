// Draws one frame of the graph on a 2D canvas context from the scene as it stands. What looks the
// same from frame to frame is drawn once and kept: each node's body, glow, letters and badge as
// small images stamped in place, the rings' and centre's shading, the links and the vignette as
// layers of their own. Kept images are drawn again when the zoom changes; while the zoom or the
// nodes are moving, frames are drawn straight onto the canvas.
import { GRAPH, nodeColour, rgbaOf } from "./colour";
import { worldViewBox, type Box, type Quad } from "./cull";
import { placeLabels, type LabelBox } from "./labelPlacement";
import type { GraphTexts } from "./graphTexts";
import { linkCurve, Links, type LinkFrame } from "./links";
import {
  BADGE_REACH,
  bodyReach,
  CORE_REACH,
  drawBadge,
  drawBody,
  drawCore,
  drawGlow,
  drawText,
  FONT_STACK,
  textExtent,
  type TextLook,
} from "./looks";
import type { GraphNode } from "./nodes";
import type { GraphScene } from "./scene";
import { SpriteCache, snapSize } from "./spriteCache";
import { makeSprite, square, type Sprite } from "./sprites";

export { FONT_STACK };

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
const NODE_ALPHA = [0.85, 0.65, 0.45, 0.32, 0.22];
const RINGS = [
  { radius: 108, colour: GRAPH.red, alpha: 0.72, inner: 0.07 },
  { radius: 170, colour: GRAPH.amber, alpha: 0.62, inner: 0.03 },
  { radius: 238, colour: GRAPH.blue, alpha: 0.52, inner: 0.03 },
];
/** A tagged node's glow reaches this many radii, give or take its slow swell. */
const GLOW_REACH = 2.2;
/** Kept images at most: every look of a few thousand nodes. */
const SPRITE_LIMIT = 6000;
/**
 * A body's light turns with the picture; its image is drawn again each time the picture has
 * turned this far (radians), a hundredth of a pixel at the light's offset. Nodes take their
 * turns at different moments, so a frame draws only a few of them again.
 */
const TURN_STEP = 0.02;
/** The shading layers are drawn this many times smaller than the canvas. */
const SOFT = 4;
/** Time a frame gives to drawing links into their layer, when they are too many for one frame. */
const LINKS_PER_FRAME_MS = 12;
/** The links' layer reaches this share of the canvas beyond the screen, so that turning stays in it. */
const LAYER_REACH = 0.15;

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

/**
 * Which of two crossing names is written: the nearer circle's, then a tagged contact's, then the
 * stronger contact's; a name the tag filter dims gives way to every other.
 */
export function nameWeight(n: GraphNode, dimmed: boolean): number {
  const w = 1e6 * (7 - n.degree) + (n.contact?.category_id ? 5e5 : 0) + n.ds;
  return dimmed ? w - 1e7 : w;
}

/** A node's body image, with the turn of the light it was drawn at. */
interface BodySprite extends Sprite {
  turn: number;
}

/** A tagged node's glow image, with its reach in half device pixels. */
interface GlowSprite extends Sprite {
  step: number;
}

/** What a node looked like last frame, and the images that drew it. */
interface NodeLook {
  generation: number;
  colour: string;
  alpha: number;
  radius: number;
  emphasised: boolean;
  named: boolean;
  body: BodySprite | null;
  glow: GlowSprite | null;
  avatar: Sprite | null;
  mark: Sprite | null;
  name: Sprite | null;
  company: Sprite | null;
  score: Sprite | null;
}

/** A canvas-sized image drawn again only when what it depends on changes. */
interface Layer {
  image: HTMLCanvasElement | null;
  key: string;
}

/**
 * The links drawn once, square to the screen at the turn `angle`, for as long as `key` holds; the
 * links from `next` on are still to be drawn into it.
 */
interface LinkLayer {
  image: HTMLCanvasElement | null;
  key: string;
  angle: number;
  next: number;
  inView: Box;
  /** Where the image's top left was on the screen, in device pixels. */
  ox: number;
  oy: number;
}

const emptyLook = (): NodeLook => ({
  generation: -1,
  colour: "",
  alpha: -1,
  radius: -1,
  emphasised: false,
  named: false,
  body: null,
  glow: null,
  avatar: null,
  mark: null,
  name: null,
  company: null,
  score: null,
});

/** One frame as its layers see it: the scene, the inputs and what follows from them. */
interface Frame extends LinkFrame {
  scene: GraphScene;
  f: FrameInputs;
  /** The scene's clock, and the core's swell at it. */
  T: number;
  P: number;
  /** More contacts than are drawn in full; `preview`: so many, still settling. */
  many: boolean;
  preview: boolean;
  dragged: string | null;
  /** Drawn as a plain dot. */
  plain: (n: GraphNode) => boolean;
  generation: number;
}

export class Painter {
  private readonly rgba: Rgba;
  private readonly sprites = new SpriteCache<Sprite>(SPRITE_LIMIT);
  private readonly links: Links;
  /** Bumped whenever the kept images or the words change: every node's look is then found anew. */
  private generation = 0;
  private cached = false;
  /**
   * Whether the last frame left work for the next: drawn in place while images were not yet kept,
   * or with links still to come. A picture that is to stay still needs another frame then.
   */
  unfinished = false;
  /** Device pixels per world unit this frame. */
  private S = 1;
  private nodesSeen: readonly GraphNode[] | null = null;
  private catColorSeen: Readonly<Record<string, string>> | null = null;
  private textsSeen: GraphTexts | null = null;
  private parents: (GraphNode | undefined)[] = [];
  private colours: string[] = [];
  private indexOf = new Map<string, number>();
  private looks: NodeLook[] = [];
  private plainDots: ({ colour: string; alpha: number; key: string } | null)[] = [];
  private readonly shading: Layer = { image: null, key: "" };
  private readonly vignette: Layer = { image: null, key: "" };
  private readonly linkLayer: LinkLayer = {
    image: null,
    key: "",
    angle: 0,
    next: 0,
    inView: { left: 0, top: 0, right: 0, bottom: 0 },
    ox: 0,
    oy: 0,
  };
  private linksKeySeen = "";
  private linksBounds: { key: string; box: Box } = { key: "", box: { left: 0, top: 0, right: 0, bottom: 0 } };
  private readonly measure: Ctx;
  /** Names' widths by font, measured once. */
  private readonly nameWidths = new Map<string, number>();
  private scratch: HTMLCanvasElement | null = null;
  private readonly q: Quad = [0, 0, 0, 0, 0, 0];

  constructor(
    private readonly ctx: Ctx,
    rgba: Rgba,
  ) {
    this.rgba = rgba;
    this.links = new Links(rgba);
    this.measure = document.createElement("canvas").getContext("2d")!;
  }

  /**
   * A font came in: texts drawn before it (in a fallback face, or as empty boxes where no face had
   * the glyphs) are drawn again, and names measured again.
   */
  fontsChanged(): void {
    this.sprites.forget();
    this.nameWidths.clear();
  }

  /** The picture's transform for this frame, from world units to device pixels. */
  private wa = 1;
  private wb = 0;
  private wc = 0;
  private wd = 1;
  private we = 0;
  private wf = 0;

  private toWorld(): void {
    this.ctx.setTransform(this.wa, this.wb, this.wc, this.wd, this.we, this.wf);
  }

  private toDevice(): void {
    this.ctx.setTransform(1, 0, 0, 1, 0, 0);
  }

  /**
   * Moves the origin to a world point with the axes upright: the picture's scale without its turn.
   * Drawing there with a plain scale is the same as turning back at that point, and cheaper to draw.
   */
  private upright(x: number, y: number): void {
    this.ctx.setTransform(
      this.S,
      0,
      0,
      this.S,
      this.wa * x + this.wc * y + this.we,
      this.wb * x + this.wd * y + this.wf,
    );
  }

  private disc(x: number, y: number, r: number): void {
    this.ctx.beginPath();
    this.ctx.arc(x, y, Math.max(0, r), 0, TAU);
  }

  /** Stamps an image at a device point, `k` times its size (device transform set). */
  private stamp(sprite: Sprite, X: number, Y: number, k = 1): void {
    const { image } = sprite;
    if (k === 1) this.ctx.drawImage(image, X - sprite.ox, Y - sprite.oy);
    else this.ctx.drawImage(image, X - sprite.ox * k, Y - sprite.oy * k, image.width * k, image.height * k);
  }

  /** Stamps an upright image on whole device pixels, where letters stay sharp (device transform set). */
  private stampSharp(sprite: Sprite, X: number, Y: number): void {
    this.ctx.drawImage(sprite.image, Math.round(X) - sprite.ox, Math.round(Y) - sprite.oy);
  }

  /** The nodes whose names are drawn this frame: every name that does not cover a stronger one. */
  private placeNames(
    nodes: readonly GraphNode[],
    skipped: (n: GraphNode) => boolean,
    scene: GraphScene,
    dragged: string | null,
    dim: (n: GraphNode) => number,
  ): Set<number> {
    const s = scene.view.s;
    const boxes: LabelBox[] = [];
    const owners: number[] = [];
    for (let i = 0; i < nodes.length; i++) {
      const n = nodes[i]!;
      const emphasised = scene.hovered === n.id || dragged === n.id;
      if (skipped(n) || !nameShown(n, emphasised, s)) continue;
      const look = nameLook(n, emphasised, s, this.rgba);
      const key = `${look.font}|${n.name}`;
      let width = this.nameWidths.get(key);
      if (width === undefined) {
        this.measure.font = look.font;
        width = this.measure.measureText(n.name).width;
        this.nameWidths.set(key, width);
      }
      // Upright on the screen whatever the turn of the map, so compared in device pixels.
      const y = n.py + n.r + 4;
      const X = this.wa * n.px + this.wc * y + this.we;
      const Y = this.wb * n.px + this.wd * y + this.wf;
      const w = width * this.S;
      // The company and score lines under a name come and go with it.
      const under = emphasised
        ? 0
        : n.degree === 1
          ? s > 2.2
            ? 30
            : s > 1.8 && (n.company || n.industry)
              ? 20
              : 0
          : s > 1.8
            ? 17
            : 0;
      const h = Math.max(look.size * 1.2, under) * this.S;
      boxes.push({
        x: X - w / 2,
        y: Y,
        w,
        h,
        forced: emphasised || scene.located?.id === n.id,
        weight: nameWeight(n, dim(n) < 1),
      });
      owners.push(i);
    }
    const shown = new Set<number>();
    for (const k of placeLabels(boxes)) shown.add(owners[k]!);
    return shown;
  }

  /**
   * A text at a world point: while images are kept, its image stamped (the device transform set)
   * and returned; else drawn in place (the world transform set).
   */
  private label(look: TextLook, str: string, x: number, y: number): Sprite | null {
    if (!this.cached) {
      this.upright(x, y);
      drawText(this.ctx, str, look);
      this.toWorld();
      return null;
    }
    const key = `${look.font}|${look.fill}|${look.halo}|${look.align}|${look.baseline}|${str}`;
    const sprite = this.sprites.get(key, () => {
      this.measure.font = look.font;
      const width = this.measure.measureText(str).width;
      return makeSprite(this.S, textExtent(width, look), (c) => drawText(c, str, look));
    });
    this.stampSharp(sprite, this.wa * x + this.wc * y + this.we, this.wb * x + this.wd * y + this.wf);
    return sprite;
  }

  /** Stamps the image a node's text had last frame, when images are kept and it had one. */
  private again(kept: Sprite | null, x: number, y: number): boolean {
    if (!this.cached || !kept) return false;
    this.stampSharp(kept, this.wa * x + this.wc * y + this.we, this.wb * x + this.wd * y + this.wf);
    return true;
  }

  /** Per node: its parent, colour and kept looks, found again only when the nodes or colours change. */
  private prepare(nodes: readonly GraphNode[], f: FrameInputs): void {
    if (nodes === this.nodesSeen && f.catColor === this.catColorSeen && f.texts === this.textsSeen) return;
    if (f.texts !== this.textsSeen) this.generation++;
    this.nodesSeen = nodes;
    this.catColorSeen = f.catColor;
    this.textsSeen = f.texts;
    this.indexOf = new Map();
    nodes.forEach((n, i) => {
      if (!this.indexOf.has(n.id)) this.indexOf.set(n.id, i);
    });
    this.parents = nodes.map((n) => (n.parentId === null ? undefined : nodes[this.indexOf.get(n.parentId) ?? -1]));
    this.colours = nodes.map((n) => nodeColour(n, f.catColor));
    this.looks = nodes.map(emptyLook);
    this.plainDots = nodes.map(() => null);
    this.links.reset(nodes.length);
    this.linkLayer.key = "";
  }

  paint(scene: GraphScene, f: FrameInputs): void {
    this.prepare(scene.nodes, f);
    this.S = f.dpr * scene.view.s;
    this.cached = this.sprites.atScale(this.S);
    if (!this.cached) this.generation++;
    this.unfinished = !this.cached;
    const fr = this.frame(scene, f);
    this.paintSky(fr);
    this.enterWorld(fr);
    this.paintShading(fr);
    this.paintWeb(fr);
    this.paintRings(fr);
    // Links, then the pulses running along them; while many settle, only their places are drawn.
    if (!fr.preview) this.drawLinks(scene, f, fr);
    this.paintPulses(fr);
    this.paintCore(fr);
    this.paintPlainDots(fr);
    this.paintNodes(fr);
    this.paintScreen(fr);
  }

  /** What the frame's layers share, worked out once at its start. */
  private frame(scene: GraphScene, f: FrameInputs): Frame {
    const { s } = scene.view;
    const u = 1 / s;
    const filter = f.filter;
    const dim = (n: GraphNode) => (filter !== null && n.contact?.category_id !== filter ? 0.12 : 1);
    // Beyond a page of contacts (a tag filter draws all of its tag), nodes smaller on screen than a
    // few pixels are drawn plainly: their shading, letters and badges could not be seen anyway.
    const many = scene.contactCount > MAX_EXACT;
    // While so many settle, moving every frame, only their places are drawn: plain dots, no links.
    const preview = many && scene.settling !== null;
    const tiny = (n: GraphNode) => many && (preview || n.r * s < TINY_RADIUS);
    const dragged = scene.drag?.id ?? null;
    return {
      scene,
      f,
      nodes: scene.nodes,
      parents: this.parents,
      colours: this.colours,
      dim,
      hovered: scene.hovered,
      tiny,
      u,
      // Links and nodes are drawn only where they may be seen; a wide margin keeps their ends whole.
      inView: worldViewBox(scene.view, scene.angle, scene.size, 40),
      T: scene.clock,
      P: 2 * Math.sin(1.8 * scene.clock),
      many,
      preview,
      dragged,
      plain: (n: GraphNode) => tiny(n) && scene.hovered !== n.id && dragged !== n.id && scene.located?.id !== n.id,
      generation: this.generation,
    };
  }

  /** The night sky: the background, then stars drifting a little with the pan. */
  private paintSky(fr: Frame): void {
    const { ctx } = this;
    const { width, height } = fr.scene.size;
    const { x: panX, y: panY } = fr.scene.view;
    const { f, T } = fr;
    const scene = fr.scene;
    ctx.setTransform(f.dpr, 0, 0, f.dpr, 0, 0);
    ctx.globalAlpha = 1;
    ctx.fillStyle = GRAPH.background;
    ctx.fillRect(0, 0, width, height);

    let gold = false;
    ctx.fillStyle = GRAPH.paleStar;
    for (const st of scene.stars) {
      const w = 0.55 + 0.45 * Math.sin(T * st.sp + st.ph);
      const x = (((st.x * width + 0.04 * panX) % width) + width) % width;
      const y = (((st.y * height + 0.04 * panY) % height) + height) % height;
      if (st.gold !== gold) {
        gold = st.gold;
        ctx.fillStyle = gold ? GRAPH.gold : GRAPH.paleStar;
      }
      ctx.globalAlpha = roundAlpha(st.gold ? st.a * w * 0.9 : st.a * w);
      this.disc(x, y, st.r);
      ctx.fill();
    }
    ctx.globalAlpha = 1;
  }

  /** From here on the picture is drawn in world units: panned, zoomed and turned. */
  private enterWorld(fr: Frame): void {
    const { ctx } = this;
    const { width, height } = fr.scene.size;
    const { x: panX, y: panY, s } = fr.scene.view;
    const angle = fr.scene.angle;
    ctx.translate(width / 2 + panX, height / 2 + panY);
    ctx.scale(s, s);
    ctx.rotate(angle);
    const m = ctx.getTransform();
    this.wa = m.a;
    this.wb = m.b;
    this.wc = m.c;
    this.wd = m.d;
    this.we = m.e;
    this.wf = m.f;
  }

  /** The central glow and the rings' shading, which turning does not change. */
  private paintShading(fr: Frame): void {
    const { rgba } = this;
    const { width, height } = fr.scene.size;
    const { x: panX, y: panY, s } = fr.scene.view;
    const { f } = fr;
    this.stampLayer(this.shading, `${width}|${height}|${f.dpr}|${panX}|${panY}|${s}`, f.dpr, (c) => {
      c.translate(width / 2 + panX, height / 2 + panY);
      c.scale(s, s);
      const g = c.createRadialGradient(0, 0, 0, 0, 0, 460);
      g.addColorStop(0, rgba(GRAPH.gold, 0.07));
      g.addColorStop(0.5, rgba(GRAPH.gold, 0.025));
      g.addColorStop(1, rgba(GRAPH.gold, 0));
      c.fillStyle = g;
      c.beginPath();
      c.arc(0, 0, 460, 0, TAU);
      c.fill();
      for (const ring of RINGS) {
        const r = c.createRadialGradient(0, 0, 0, 0, 0, ring.radius);
        r.addColorStop(0, rgba(ring.colour, ring.inner));
        r.addColorStop(1, rgba(ring.colour, 0.02));
        c.fillStyle = r;
        c.beginPath();
        c.arc(0, 0, ring.radius, 0, TAU);
        c.fill();
      }
    });
    this.toWorld();
  }

  /** A faint web among the first eight. */
  private paintWeb(fr: Frame): void {
    const { ctx, rgba } = this;
    const { nodes, u } = fr;
    ctx.strokeStyle = rgba(GRAPH.gold, 0.04);
    ctx.lineWidth = 0.5 * u;
    const web = Math.min(8, nodes.length);
    for (let i = 0; i < web; i++) {
      for (let j = i + 1; j < web; j++) {
        const a = nodes[i]!;
        const b = nodes[j]!;
        if (Math.hypot(a.px - b.px, a.py - b.py) < 200) {
          ctx.beginPath();
          ctx.moveTo(a.px, a.py);
          ctx.lineTo(b.px, b.py);
          ctx.stroke();
        }
      }
    }
  }

  /** The zone rings, each with its dot and its name. */
  private paintRings(fr: Frame): void {
    const { ctx, rgba } = this;
    const { f, u } = fr;
    const [solid, middleDash] = this.links.dash(u);
    for (const [i, ring] of RINGS.entries()) {
      ctx.setLineDash(middleDash!);
      ctx.strokeStyle = rgba(ring.colour, 0.42);
      ctx.lineWidth = 1.2 * u;
      this.disc(0, 0, ring.radius);
      ctx.stroke();
      ctx.setLineDash(solid!);
      ctx.fillStyle = rgba(ring.colour, Math.min(1, ring.alpha + 0.2));
      this.disc(ring.radius + 4, 0, 3);
      ctx.fill();
      const look: TextLook = {
        font: `8.5px ${FONT_STACK}`,
        size: 8.5,
        align: "left",
        baseline: "middle",
        fill: rgba(ring.colour, ring.alpha),
        halo: false,
      };
      if (this.cached) this.toDevice();
      this.label(look, f.texts.rings[i]!, ring.radius + 12, 0);
      this.toWorld();
    }
  }

  /** The pulses running along the links. */
  private paintPulses(fr: Frame): void {
    const { ctx, rgba } = this;
    const { scene, nodes, colours } = fr;
    for (const p of scene.pulses) {
      const i = this.indexOf.get(p.nodeId);
      if (i === undefined) continue;
      const n = nodes[i]!;
      const t = p.t;
      const a = Math.sin(Math.PI * t) * (n.degree === 1 ? 0.85 : 0.4);
      if (a < 0.02) continue;
      const [fx, fy, cx, cy] = linkCurve(n, this.parents[i], this.q);
      const mt = 1 - t;
      ctx.fillStyle = rgba(colours[i]!, a);
      this.disc(mt * mt * fx + 2 * mt * t * cx + t * t * n.px, mt * mt * fy + 2 * mt * t * cy + t * t * n.py, 2.5);
      ctx.fill();
    }
  }

  /** The core: the user. */
  private paintCore(fr: Frame): void {
    const { ctx, rgba } = this;
    const { f, T, P, u } = fr;
    const angle = fr.scene.angle;
    for (let k = 0; k < 3; k++) {
      ctx.strokeStyle = rgba(GRAPH.gold, Math.max(0, 0.08 - 0.025 * k + 0.03 * Math.sin(2 * T + k)));
      ctx.lineWidth = (1.5 - 0.3 * k) * u;
      this.disc(0, 0, 42 + 14 * k + P * (k + 1) * 0.5);
      ctx.stroke();
    }
    const meLook: TextLook = {
      font: `bold 13px ${FONT_STACK}`,
      size: 13,
      align: "center",
      baseline: "middle",
      fill: GRAPH.background,
      halo: false,
    };
    if (this.cached) {
      // The glow is drawn at its widest and stamped smaller: a gradient from the centre scales.
      const glow = this.sprites.get("core-glow", () =>
        makeSprite(this.S, square(44), (c) => drawGlow(c, rgba, 44, GRAPH.gold, 0.28)),
      );
      this.toDevice();
      this.stamp(glow, this.we, this.wf, (42 + P) / 44);
      const turn = Math.round(angle / TURN_STEP) * TURN_STEP;
      const core = this.sprites.get(`core|${turn}`, () =>
        makeSprite(this.S, square(CORE_REACH), (c) => {
          c.rotate(turn);
          drawCore(c, rgba);
        }),
      );
      this.stamp(core, this.we, this.wf);
      this.label(meLook, f.texts.me, 0, 0);
    } else {
      this.inPlace(0, 0, () => drawGlow(ctx, rgba, 42 + P, GRAPH.gold, 0.28));
      this.inPlace(0, 0, () => drawCore(ctx, rgba));
      this.label(meLook, f.texts.me, 0, 0);
    }
  }

  /** The tiny nodes as plain dots, one path per colour; the rest are drawn in full after. */
  private paintPlainDots(fr: Frame): void {
    const { ctx } = this;
    const { nodes, colours, many, preview, plain, dim, u, inView } = fr;
    this.toWorld();
    if (!many) return;
    {
      const dots = new Map<string, Path2D>();
      for (let i = 0; i < nodes.length; i++) {
        const n = nodes[i]!;
        if (!plain(n) || away(n, u, inView)) continue;
        const a = (n.degree === 1 ? 1 : (NODE_ALPHA[n.degree - 2] ?? 0.22)) * dim(n);
        const key = this.plainDotKey(i, colours[i]!, 0.85 * a);
        const path = dots.get(key) ?? new Path2D();
        dots.set(key, path);
        // While settling, a place is a dot a few pixels across; the nodes come once they are still.
        const r = preview ? Math.min(n.r, TINY_RADIUS * u) : n.r;
        path.moveTo(n.px + r, n.py);
        path.arc(n.px, n.py, r, 0, TAU);
      }
      for (const [colour, path] of dots) {
        ctx.fillStyle = colour;
        ctx.fill(path);
      }
    }
  }

  /** The nodes in full, each with its marks and words. */
  private paintNodes(fr: Frame): void {
    const { ctx } = this;
    const { nodes, many, plain, u, inView, scene, dragged, dim } = fr;
    ctx.lineJoin = "round";
    // While images are kept, nodes are stamped in device pixels; the world transform is set only
    // for what is drawn in place.
    // Where two names would cover each other, the weaker contact's waits for hover.
    const placed = this.placeNames(nodes, (n) => (many && plain(n)) || away(n, u, inView), scene, dragged, dim);
    if (this.cached) this.toDevice();
    for (let i = 0; i < nodes.length; i++) {
      const n = nodes[i]!;
      if ((many && plain(n)) || away(n, u, inView)) continue;
      this.paintNode(fr, n, i, placed);
    }
  }

  /** One node: its ripple or hover rings, glow, body, letters, mark, name and lower lines. */
  private paintNode(fr: Frame, n: GraphNode, i: number, placed: ReadonlySet<number>): void {
    const { ctx, rgba } = this;
    const { scene, f, colours, dragged, dim, T, u, generation } = fr;
    const { s } = scene.view;
    const angle = scene.angle;
    const c = colours[i]!;
    const emphasised = scene.hovered === n.id || dragged === n.id;
    const a = (n.degree === 1 ? 1 : (NODE_ALPHA[n.degree - 2] ?? 0.22)) * dim(n);
    const distance = Math.hypot(n.px, n.py);
    let R = n.r;
    if (scene.mode === "breathe") {
      const sector = Math.floor(((Math.atan2(n.py, n.px) + Math.PI) / TAU) * 5);
      R = n.r * (1 + 0.45 * Math.sin(5 * T - 0.018 * distance + 0.6 * sector));
    }
    const tagged = Boolean(n.contact?.category_id);
    const named = nameShown(n, emphasised, s);
    // A breathing body is drawn at the nearest half device pixel and stamped to its true size.
    const Rq = R === n.r || R <= 0 ? R : snapSize(R, this.S, 0.5);
    const X = this.wa * n.px + this.wc * n.py + this.we;
    const Y = this.wb * n.px + this.wd * n.py + this.wf;

    let look = this.looks[i]!;
    if (
      look.generation !== generation ||
      look.colour !== c ||
      look.alpha !== a ||
      look.radius !== Rq ||
      look.emphasised !== emphasised ||
      look.named !== named
    ) {
      const body = look.body;
      const glow = look.glow;
      look = emptyLook();
      look.generation = generation;
      look.colour = c;
      look.alpha = a;
      look.radius = Rq;
      look.emphasised = emphasised;
      look.named = named;
      // The canvas is drawn over again rather than made anew.
      if (body) look.body = { ...body, turn: Number.NaN };
      if (glow) look.glow = { ...glow, step: Number.NaN };
      this.looks[i] = look;
    }

    const ripple = scene.located?.id === n.id && f.now < scene.located.until;
    if (ripple || emphasised) this.toWorld();
    if (ripple) {
      ctx.lineWidth = 2 * u;
      for (let j = 0; j < 3; j++) {
        const ph = (1.6 * T + j / 3) % 1;
        ctx.strokeStyle = rgba(GRAPH.gold, (1 - ph) * 0.9);
        this.disc(n.px, n.py, n.r + ph * n.r * 3.2);
        ctx.stroke();
      }
    }
    if (tagged && !emphasised) {
      const reach = n.r * (GLOW_REACH + 0.18 * Math.sin(2 * T + 0.01 * distance));
      if (!this.cached) {
        this.inPlace(n.px, n.py, () => drawGlow(ctx, rgba, reach, c, 0.28, 0.6 * n.r));
      } else {
        // A soft glow is drawn again at each half device pixel of its swell and stamped on whole
        // pixels: an image stamped as it is costs far less than one scaled or shifted.
        const step = Math.round(reach * this.S * 2);
        if (!look.glow || look.glow.step !== step) {
          const r = step / (2 * this.S);
          const sprite = makeSprite(
            this.S,
            square(r),
            (g) => drawGlow(g, rgba, r, c, 0.28, 0.6 * n.r),
            look.glow?.image,
          );
          look.glow = { ...sprite, step };
        }
        this.stampSharp(look.glow, X, Y);
      }
    }
    if (emphasised) {
      for (let k = 0; k < 4; k++) {
        ctx.strokeStyle = rgba(c, (0.18 - 0.04 * k) * a);
        ctx.lineWidth = (1.2 - 0.2 * k) * u;
        this.disc(n.px, n.py, n.r * (1.5 + 0.8 * k) + 3 * Math.sin(3 * T + k));
        ctx.stroke();
      }
      this.inPlace(n.px, n.py, () => drawGlow(ctx, rgba, 2.6 * n.r, c, 0.22 * a));
    }
    if (this.cached && (ripple || emphasised)) this.toDevice();

    // The body.
    if (R > 0) {
      if (!this.cached) {
        this.inPlace(n.px, n.py, () => drawBody(ctx, rgba, R, c, a, emphasised, u));
      } else {
        // Nodes take their turns to draw their light again at staggered angles.
        const stagger = (i * 0.618034) % 1;
        const turn = (Math.floor(angle / TURN_STEP + stagger) - stagger + 0.5) * TURN_STEP;
        if (!look.body || look.body.turn !== turn) {
          const sprite = makeSprite(
            this.S,
            square(bodyReach(Rq, u)),
            (g) => {
              g.rotate(turn);
              drawBody(g, rgba, Rq, c, a, emphasised, u);
            },
            look.body?.image,
          );
          look.body = { ...sprite, turn };
        }
        this.stamp(look.body, X, Y, R / Rq);
      }
    }

    if (!this.again(look.avatar, n.px, n.py)) {
      look.avatar = this.label(avatarLook(n, a), n.avatar, n.px, n.py);
    }

    if (n.degree > 1) {
      const mx = n.px + 0.72 * n.r;
      const my = n.py - 0.72 * n.r;
      if (!this.again(look.mark, mx, my))
        look.mark = this.label(smallLook(6.5, "middle", rgba(c, 0.9)), `${n.degree}°`, mx, my);
    } else if (n.trend !== "flat") {
      const up = n.trend === "up";
      const bx = n.px + 0.75 * n.r;
      const by = n.py - 0.75 * n.r;
      if (!this.cached) {
        this.upright(bx, by);
        drawBadge(ctx, rgba, up);
        this.toWorld();
      } else {
        look.mark ??= this.sprites.get(up ? "badge|up" : "badge|down", () =>
          makeSprite(this.S, square(BADGE_REACH), (g) => drawBadge(g, rgba, up)),
        );
        this.again(look.mark, bx, by);
      }
    }

    if (named && placed.has(i)) {
      const y = n.py + n.r + 4;
      if (!this.again(look.name, n.px, y)) look.name = this.label(nameLook(n, emphasised, s, rgba), n.name, n.px, y);
    }

    if (!emphasised && placed.has(i)) {
      if (n.degree === 1) {
        const line = n.company || n.industry;
        if (line && s > 1.8) {
          const y = n.py + n.r + 16;
          if (!this.again(look.company, n.px, y)) {
            const fill = rgba(GRAPH.company, Math.min(0.8, (s - 1.8) * 1.5));
            look.company = this.label(smallLook(7, "top", fill), line, n.px, y);
          }
        }
        if (s > 2.2) {
          const y = n.py + n.r + 26;
          if (!this.again(look.score, n.px, y)) {
            const fill = rgba(c, Math.min(0.85, (s - 2.2) * 2));
            look.score = this.label(smallLook(7.5, "top", fill), f.texts.score(Math.round(n.ds)), n.px, y);
          }
        }
      } else if (s > 1.8) {
        const y = n.py + n.r + 14;
        if (!this.again(look.score, n.px, y)) {
          const fill = rgba(c, Math.min(0.7, (s - 1.8) * 1.2));
          look.score = this.label(smallLook(6.5, "top", fill), f.texts.degree(n.degree), n.px, y);
        }
      }
    }
  }

  /** Back to the screen: the vignette, the tooltip and the zoom read-out. */
  private paintScreen(fr: Frame): void {
    const { ctx, rgba } = this;
    const { width, height } = fr.scene.size;
    const { s } = fr.scene.view;
    const { scene, f } = fr;
    this.stampLayer(this.vignette, `${width}|${height}|${f.dpr}`, f.dpr, (c) => {
      const g = c.createRadialGradient(
        width / 2,
        height / 2,
        0.32 * Math.min(width, height),
        width / 2,
        height / 2,
        0.72 * Math.max(width, height),
      );
      g.addColorStop(0, "rgba(5,7,13,0)");
      g.addColorStop(1, "rgba(5,7,13,0.55)");
      c.fillStyle = g;
      c.fillRect(0, 0, width, height);
    });
    ctx.setTransform(f.dpr, 0, 0, f.dpr, 0, 0);
    const hovered = scene.drag ? undefined : scene.node(scene.hovered);
    if (hovered) this.tooltip(scene, hovered, f.texts);
    ctx.font = `10px ${FONT_STACK}`;
    ctx.textAlign = "right";
    ctx.textBaseline = "top";
    ctx.fillStyle = rgba(GRAPH.gold, 0.35);
    ctx.fillText(`${Math.round(100 * s)}%`, width - 12, 12);
  }

  /**
   * The links: from their layer while nothing that shapes them changes, else straight onto the
   * picture. The layer is drawn square to the screen at one turn of the picture and stamped turned
   * on by as much as the picture has turned since, until the turn takes the view beyond its edge.
   * A layer is drawn only once what shapes the links has held for a frame, so that a drag or a
   * zoom does not draw one every frame.
   */
  private drawLinks(scene: GraphScene, f: FrameInputs, fr: LinkFrame): void {
    const { ctx } = this;
    const { x: panX, y: panY } = scene.view;
    const cw = ctx.canvas.width;
    const ch = ctx.canvas.height;
    const key = `${this.S}|${panX}|${panY}|${cw}|${ch}|${scene.layoutVersion}|${scene.hovered}|${f.filter}|${this.generation}`;
    const steady = key === this.linksKeySeen;
    this.linksKeySeen = key;
    // Beyond a page of contacts the links are too many to draw in one frame: they are always
    // drawn into the layer, a share of them per frame.
    const some = scene.contactCount > MAX_EXACT;
    if (!steady && !some) {
      this.links.draw(ctx, fr);
      this.unfinished = true;
      return;
    }
    if (this.linksBounds.key !== key) this.linksBounds = { key, box: this.links.bounds(fr, 5 * fr.u) };
    // What must be covered now: the links' box as it lies on the screen, within the screen.
    const need = meet(this.deviceBox(this.linksBounds.box), { left: 0, top: 0, right: cw, bottom: ch });
    if (!need) return;
    const layer = this.linkLayer;
    const ox = this.we;
    const oy = this.wf;
    if (layer.key !== key || !this.turnedWithin(need, layer, scene.angle - layer.angle, ox, oy)) {
      const m = Math.ceil(LAYER_REACH * Math.max(cw, ch));
      const box = meet(this.deviceBox(this.linksBounds.box), { left: -m, top: -m, right: cw + m, bottom: ch + m })!;
      const left = Math.floor(box.left);
      const top = Math.floor(box.top);
      layer.image ??= document.createElement("canvas");
      layer.image.width = Math.max(1, Math.ceil(box.right) - left);
      layer.image.height = Math.max(1, Math.ceil(box.bottom) - top);
      layer.image.getContext("2d")!.setTransform(this.wa, this.wb, this.wc, this.wd, this.we - left, this.wf - top);
      layer.inView = worldViewBox(scene.view, scene.angle, scene.size, m / f.dpr + 40);
      layer.next = 0;
      layer.key = key;
      layer.angle = scene.angle;
      layer.ox = left;
      layer.oy = top;
    }
    if (layer.next < fr.nodes.length) {
      const until = some ? performance.now() + LINKS_PER_FRAME_MS : Infinity;
      layer.next = this.links.drawSome(
        layer.image!.getContext("2d")!,
        { ...fr, inView: layer.inView },
        layer.next,
        until,
      );
    }
    if (layer.next < fr.nodes.length) this.unfinished = true;
    ctx.setTransform(1, 0, 0, 1, ox, oy);
    ctx.rotate(scene.angle - layer.angle);
    ctx.drawImage(layer.image!, layer.ox - ox, layer.oy - oy);
    this.toWorld();
  }

  /** The screen box, in device pixels, around a world box as the picture now shows it. */
  private deviceBox(b: Box): Box {
    let left = Infinity;
    let top = Infinity;
    let right = -Infinity;
    let bottom = -Infinity;
    for (const x of [b.left, b.right]) {
      for (const y of [b.top, b.bottom]) {
        const X = this.wa * x + this.wc * y + this.we;
        const Y = this.wb * x + this.wd * y + this.wf;
        left = Math.min(left, X);
        right = Math.max(right, X);
        top = Math.min(top, Y);
        bottom = Math.max(bottom, Y);
      }
    }
    return { left, top, right, bottom };
  }

  /** Whether a screen box, turned back by `turn` about (ox, oy), lies within the layer. */
  private turnedWithin(need: Box, layer: LinkLayer, turn: number, ox: number, oy: number): boolean {
    if (!layer.image) return false;
    const c = Math.cos(-turn);
    const s = Math.sin(-turn);
    const right = layer.ox + layer.image.width;
    const bottom = layer.oy + layer.image.height;
    for (const x of [need.left, need.right]) {
      for (const y of [need.top, need.bottom]) {
        const X = ox + c * (x - ox) - s * (y - oy);
        const Y = oy + s * (x - ox) + c * (y - oy);
        if (X < layer.ox || X > right || Y < layer.oy || Y > bottom) return false;
      }
    }
    return true;
  }

  /** Draws at a world point with the picture's turn. */
  private inPlace(x: number, y: number, draw: () => void): void {
    this.ctx.translate(x, y);
    draw();
    this.toWorld();
  }

  /** A canvas-sized layer, drawn again when its key changes, stamped over the picture. */
  private stampLayer(layer: Layer, key: string, dpr: number, draw: (c: Ctx) => void) {
    const ctx = this.ctx;
    const w = ctx.canvas.width;
    const h = ctx.canvas.height;
    if (!layer.image || layer.key !== key || layer.image.width !== w || layer.image.height !== h) {
      // Only soft shading lies on these layers: it is drawn at a quarter of the size, where its
      // gradients cost a sixteenth, and enlarged.
      const small = (this.scratch ??= document.createElement("canvas"));
      small.width = Math.max(1, Math.ceil(w / SOFT));
      small.height = Math.max(1, Math.ceil(h / SOFT));
      const c = small.getContext("2d")!;
      c.setTransform(dpr / SOFT, 0, 0, dpr / SOFT, 0, 0);
      draw(c);
      layer.image ??= document.createElement("canvas");
      layer.image.width = w;
      layer.image.height = h;
      layer.image.getContext("2d")!.drawImage(small, 0, 0, small.width * SOFT, small.height * SOFT);
      layer.key = key;
    }
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.drawImage(layer.image, 0, 0);
  }

  private plainDotKey(i: number, c: string, a: number): string {
    const kept = this.plainDots[i];
    if (kept && kept.colour === c && kept.alpha === a) return kept.key;
    const key = this.rgba(c, a);
    this.plainDots[i] = { colour: c, alpha: a, key };
    return key;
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

/** The alpha the colour strings carry, to the same thousandth. */
const roundAlpha = (a: number) => (a <= 0 ? 0 : a >= 1 ? 1 : Math.round(a * 1000) / 1000);

/** Off screen: beyond the view by more than its glow, ripple and labels reach. */
function away(n: GraphNode, u: number, inView: Box): boolean {
  const m = 5 * n.r + 120 * u;
  return n.px < inView.left - m || n.px > inView.right + m || n.py < inView.top - m || n.py > inView.bottom + m;
}

/** Where two boxes overlap, or null. */
function meet(a: Box, b: Box): Box | null {
  const box = {
    left: Math.max(a.left, b.left),
    top: Math.max(a.top, b.top),
    right: Math.min(a.right, b.right),
    bottom: Math.min(a.bottom, b.bottom),
  };
  return box.left < box.right && box.top < box.bottom ? box : null;
}

const avatarLook = (n: GraphNode, a: number): TextLook => ({
  font: `bold ${0.6 * n.r}px ${FONT_STACK}`,
  size: 0.6 * n.r,
  align: "center",
  baseline: "middle",
  fill: `rgba(255,255,255,${0.96 * a})`,
  halo: false,
});

const smallLook = (size: number, baseline: "middle" | "top", fill: string): TextLook => ({
  font: `${size}px ${FONT_STACK}`,
  size,
  align: "center",
  baseline,
  fill,
  halo: false,
});

function nameLook(n: GraphNode, emphasised: boolean, s: number, rgba: Rgba): TextLook {
  const size = n.degree === 1 ? 9.5 : 7.5;
  return {
    font: `${emphasised ? "bold " : ""}${size}px ${FONT_STACK}`,
    size,
    align: "center",
    baseline: "top",
    fill: emphasised ? "#ffffff" : n.degree === 1 ? "#d8e4f5" : rgba(GRAPH.muted, Math.min(1, 0.4 + (s - 1) * 0.5)),
    halo: true,
  };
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
