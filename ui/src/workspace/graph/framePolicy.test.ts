import { expect, test } from "vitest";

import { frameInterval, nextFrame, type Presence } from "./framePolicy";

const shown: Presence = { hidden: false, focused: true, reducedMotion: false };

test.each<[string, Presence, number | null]>([
  ["focused", shown, 0],
  ["in the background", { ...shown, focused: false }, 100],
  ["hidden", { ...shown, hidden: true }, Infinity],
  ["hidden with reduced motion", { ...shown, hidden: true, reducedMotion: true }, Infinity],
  ["with reduced motion", { ...shown, reducedMotion: true }, null],
  ["with reduced motion in the background", { ...shown, focused: false, reducedMotion: true }, null],
])("a window %s draws frames at least %s ms apart", (_, p, interval) => {
  expect(frameInterval(p)).toBe(interval);
});

test.each<[string, Presence, number, boolean, ReturnType<typeof nextFrame>]>([
  ["focused", shown, 0, false, { at: "refresh" }],
  ["in the background, just drawn", { ...shown, focused: false }, 16, false, { at: "later", wait: 84 }],
  ["in the background, due", { ...shown, focused: false }, 97, false, { at: "refresh" }],
  ["in the background, long ago", { ...shown, focused: false }, 500, true, { at: "refresh" }],
  ["hidden, with a change", { ...shown, hidden: true }, 500, true, { at: "change" }],
  ["with reduced motion and nothing new", { ...shown, reducedMotion: true }, 500, false, { at: "change" }],
  ["with reduced motion and a change", { ...shown, reducedMotion: true }, 0, true, { at: "refresh" }],
])("%s: the next frame comes %j", (_, p, since, changed, next) => {
  expect(nextFrame(p, since, changed)).toEqual(next);
});
