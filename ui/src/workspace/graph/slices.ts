// Long work run a slice at a time, so that the page keeps drawing and answering in between.

/**
 * Runs `step` until it reports nothing left or the slice's `budget` (ms by `clock`) would be
 * overrun by one more step as long as the longest so far; at least one step runs. Returns whether
 * the work is done.
 */
export function runSlice(step: () => boolean, budget: number, clock: () => number): boolean {
  const start = clock();
  let last = start;
  let longest = 0;
  for (;;) {
    if (!step()) return true;
    const now = clock();
    longest = Math.max(longest, now - last);
    last = now;
    if (now - start + longest > budget) return false;
  }
}

/**
 * The time a frame may give to long work besides its drawing: what is left of `frame` ms after
 * the last drawing took `drawn` ms, within `least` and `most`.
 */
export function sliceBudget(drawn: number, frame = 40, least = 4, most = 20): number {
  return Math.max(least, Math.min(most, frame - drawn));
}
