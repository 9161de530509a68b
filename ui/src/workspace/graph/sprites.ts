// Small images of what the graph draws many times over (a node's body and glow, its letters, a
// badge, a label), drawn once at the picture's scale and then stamped where they are needed.
export type Ctx2D = CanvasRenderingContext2D;

export interface Sprite {
  image: HTMLCanvasElement;
  /** Where the drawing's origin falls in the image, in device pixels. */
  ox: number;
  oy: number;
}

/** The extent of a drawing around its origin, in the drawing's own units. */
export interface Extent {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

/**
 * An image holding `draw`, made at `scale` device pixels per unit with a pixel to spare around;
 * drawn into `into` when given, so that an image drawn again needs no new canvas.
 */
export function makeSprite(
  scale: number,
  extent: Extent,
  draw: (ctx: Ctx2D) => void,
  into: HTMLCanvasElement = document.createElement("canvas"),
): Sprite {
  const ox = Math.ceil(-extent.left * scale) + 1;
  const oy = Math.ceil(-extent.top * scale) + 1;
  const image = into;
  image.width = Math.max(1, ox + Math.ceil(extent.right * scale) + 1);
  image.height = Math.max(1, oy + Math.ceil(extent.bottom * scale) + 1);
  const ctx = image.getContext("2d")!;
  ctx.setTransform(scale, 0, 0, scale, ox, oy);
  draw(ctx);
  return { image, ox, oy };
}

/** A square extent of half-width `r`. */
export function square(r: number): Extent {
  return { left: -r, top: -r, right: r, bottom: r };
}
