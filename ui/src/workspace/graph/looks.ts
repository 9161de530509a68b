// How the graph's repeated pieces look, each drawn around the origin of the context it is given:
// the painter draws them straight onto the picture or once into an image it stamps.
import { GRAPH, type rgbaOf } from "./colour";
import type { Ctx2D, Extent } from "./sprites";

type Rgba = ReturnType<typeof rgbaOf>;

const TAU = 2 * Math.PI;

export const FONT_STACK = 'Inter, "Noto Sans SC", -apple-system, "PingFang SC", system-ui, sans-serif';

function disc(ctx: Ctx2D, x: number, y: number, r: number): void {
  ctx.beginPath();
  ctx.arc(x, y, Math.max(0, r), 0, TAU);
}

/** A disc filled with a radial gradient of one colour, from alpha a0 at r0 to 0 at its edge. */
export function drawGlow(ctx: Ctx2D, rgba: Rgba, r: number, colour: string, a0: number, r0 = 0): void {
  if (r <= 0) return;
  const g = ctx.createRadialGradient(0, 0, r0, 0, 0, r);
  g.addColorStop(0, rgba(colour, a0));
  g.addColorStop(1, rgba(colour, 0));
  ctx.fillStyle = g;
  disc(ctx, 0, 0, r);
  ctx.fill();
}

/** A node's body: shaded, lit from the upper left, ringed. `u` is one screen pixel in world units. */
export function drawBody(
  ctx: Ctx2D,
  rgba: Rgba,
  R: number,
  c: string,
  a: number,
  emphasised: boolean,
  u: number,
): void {
  const g = ctx.createRadialGradient(-0.32 * R, -0.32 * R, 0.1 * R, 0, 0, R);
  g.addColorStop(0, rgba(c, 0.98 * a));
  g.addColorStop(0.5, rgba(c, 0.85 * a));
  g.addColorStop(1, rgba(c, 0.4 * a));
  ctx.fillStyle = g;
  disc(ctx, 0, 0, R);
  ctx.fill();
  ctx.fillStyle = `rgba(255,255,255,${0.24 * a})`;
  disc(ctx, -0.28 * R, -0.3 * R, 0.25 * R);
  ctx.fill();
  ctx.strokeStyle = rgba(c, emphasised ? 0.9 : 0.5 * a);
  ctx.lineWidth = (emphasised ? 2.2 : 1.2) * u;
  disc(ctx, 0, 0, R);
  ctx.stroke();
}

/** How far a body with its ring reaches. */
export const bodyReach = (R: number, u: number) => R + 1.2 * u;

/** The user at the centre, its glow aside. */
export function drawCore(ctx: Ctx2D, rgba: Rgba): void {
  const g = ctx.createRadialGradient(-7, -7, 2, 0, 0, 25);
  g.addColorStop(0, GRAPH.goldLight);
  g.addColorStop(0.6, GRAPH.gold);
  g.addColorStop(1, rgba(GRAPH.gold, 0.6));
  ctx.fillStyle = g;
  disc(ctx, 0, 0, 25);
  ctx.fill();
  ctx.strokeStyle = rgba(GRAPH.goldLight, 0.6);
  ctx.lineWidth = 1.5;
  ctx.stroke();
}

export const CORE_REACH = 25 + 0.75;

/** The rising or falling badge: a ringed disc with a triangle pointing the trend's way. */
export function drawBadge(ctx: Ctx2D, rgba: Rgba, up: boolean): void {
  const colour = up ? GRAPH.rising : GRAPH.red;
  ctx.fillStyle = rgba(GRAPH.panel, 0.95);
  disc(ctx, 0, 0, 7);
  ctx.fill();
  ctx.strokeStyle = colour;
  ctx.lineWidth = 1.5;
  ctx.stroke();
  const k = up ? 1 : -1;
  ctx.fillStyle = colour;
  ctx.beginPath();
  ctx.moveTo(0, -3.4 * k);
  ctx.lineTo(-3.4, 2.38 * k);
  ctx.lineTo(3.4, 2.38 * k);
  ctx.closePath();
  ctx.fill();
}

export const BADGE_REACH = 7.75;

export interface TextLook {
  font: string;
  /** The font's size in pixels. */
  size: number;
  align: "center" | "left";
  baseline: "middle" | "top";
  fill: string;
  /** A dark outline under the letters, for names over the links. */
  halo: boolean;
}

const HALO = "rgba(5,7,13,0.92)";

export function drawText(ctx: Ctx2D, str: string, look: TextLook): void {
  ctx.font = look.font;
  ctx.textAlign = look.align;
  ctx.textBaseline = look.baseline;
  ctx.fillStyle = look.fill;
  if (look.halo) {
    ctx.lineJoin = "round";
    ctx.strokeStyle = HALO;
    ctx.lineWidth = 3;
    ctx.strokeText(str, 0, 0);
  }
  ctx.fillText(str, 0, 0);
}

/** Room around a text of this width for its letters and outline, whatever the script. */
export function textExtent(width: number, look: TextLook): Extent {
  const pad = look.halo ? 2.5 : 1;
  const left = look.align === "center" ? -width / 2 : 0;
  const top = look.baseline === "middle" ? -look.size : -0.5 * look.size;
  const bottom = look.baseline === "middle" ? look.size : 1.5 * look.size;
  return { left: left - pad, right: left + width + pad, top: top - pad, bottom: bottom + pad };
}
