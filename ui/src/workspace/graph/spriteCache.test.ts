import { describe, expect, it } from "vitest";

import { snapSize, SpriteCache } from "./spriteCache";

describe("SpriteCache", () => {
  it("draws an image once per key and scale", () => {
    const cache = new SpriteCache<string>(10);
    let made = 0;
    const make = () => `image ${++made}`;
    cache.atScale(2);
    expect(cache.get("a", make)).toBe("image 1");
    expect(cache.get("a", make)).toBe("image 1");
    expect(cache.get("b", make)).toBe("image 2");
    expect(cache.atScale(2)).toBe(true);
    expect(cache.get("a", make)).toBe("image 1");
    expect(cache.atScale(3)).toBe(false);
    expect(cache.size).toBe(0);
    expect(cache.get("a", make)).toBe("image 3");
    // A font that came in: every image is drawn again, at the same scale too.
    cache.forget();
    expect(cache.atScale(3)).toBe(false);
    expect(cache.get("a", make)).toBe("image 4");
  });

  it("forgets the longest unused image beyond its limit", () => {
    const cache = new SpriteCache<string>(2);
    cache.atScale(1);
    cache.get("a", () => "A");
    cache.get("b", () => "B");
    cache.get("a", () => "A again");
    cache.get("c", () => "C");
    expect(cache.size).toBe(2);
    expect(cache.get("a", () => "A again")).toBe("A");
    expect(cache.get("b", () => "B again")).toBe("B again");
  });
});

describe("snapSize", () => {
  it.each([
    // size, scale, step, snapped
    [10.1, 1, 0.5, 10],
    [10.3, 1, 0.5, 10.5],
    [10.3, 2, 0.5, 10.25],
    [0.01, 1, 0.5, 0.5],
  ])("%s at scale %s in steps of %s device pixels is %s", (size, scale, step, want) => {
    expect(snapSize(size, scale, step)).toBeCloseTo(want, 10);
  });
});
