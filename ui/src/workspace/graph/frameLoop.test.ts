import { afterEach, beforeEach, expect, test, vi } from "vitest";

import { FrameLoop } from "./frameLoop";

let focused = true;
let reduced = false;

beforeEach(() => {
  vi.useFakeTimers({
    toFake: ["setTimeout", "clearTimeout", "requestAnimationFrame", "cancelAnimationFrame", "performance"],
  });
  focused = true;
  reduced = false;
  vi.spyOn(document, "hasFocus").mockImplementation(() => focused);
  vi.stubGlobal("matchMedia", () => ({ matches: reduced, addEventListener() {}, removeEventListener() {} }));
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

/** Frames drawn in one second of a loop whose picture moves by itself or not. */
function framesInASecond(moving: boolean, before: () => void = () => {}) {
  let frames = 0;
  const loop = new FrameLoop(
    () => frames++,
    () => moving,
  );
  before();
  loop.start();
  vi.advanceTimersByTime(1000);
  const stillMoving = frames;
  loop.wake();
  vi.advanceTimersByTime(100);
  loop.stop();
  return { frames: stillMoving, afterWake: frames - stillMoving };
}

test.each([
  // focused, reduced motion, moving, frames in a second (about), frames after a change
  [true, false, true, 60, 6],
  [false, false, true, 10, 1],
  [true, true, false, 1, 1],
  [true, true, true, 60, 6],
])("focused %s, reduced motion %s, moving %s: about %i frames a second", (f, r, moving, perSecond, afterWake) => {
  focused = f;
  reduced = r;
  const { frames, afterWake: woken } = framesInASecond(moving);
  expect(Math.abs(frames - perSecond)).toBeLessThanOrEqual(2);
  expect(Math.abs(woken - afterWake)).toBeLessThanOrEqual(1);
});
