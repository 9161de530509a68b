// A bounded memory of small drawn images by what they show. Images are drawn at one scale of the
// picture; when the scale changes they are forgotten, since they would no longer be sharp.
export class SpriteCache<T> {
  private readonly images = new Map<string, T>();
  private scale = Number.NaN;

  constructor(private readonly limit: number) {}

  /** Starts a frame drawn at `scale`; true when the scale is the one the images were drawn at. */
  atScale(scale: number): boolean {
    if (scale === this.scale) return true;
    this.images.clear();
    this.scale = scale;
    return false;
  }

  /** Forgets every image: what they show would be drawn differently now (a font came in). */
  forget(): void {
    this.images.clear();
    this.scale = Number.NaN;
  }

  get size(): number {
    return this.images.size;
  }

  /** The image for `key`, drawn by `make` the first time; the longest unused goes beyond the limit. */
  get(key: string, make: () => T): T {
    const found = this.images.get(key);
    if (found !== undefined) {
      this.images.delete(key);
      this.images.set(key, found);
      return found;
    }
    const made = make();
    if (this.images.size >= this.limit) this.images.delete(this.images.keys().next().value!);
    this.images.set(key, made);
    return made;
  }
}

/** A size rounded to steps of `step` device pixels at `scale`, never below one step. */
export function snapSize(size: number, scale: number, step: number): number {
  const unit = step / scale;
  return Math.max(1, Math.round(size / unit)) * unit;
}
