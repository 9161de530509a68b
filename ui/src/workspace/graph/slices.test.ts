import { expect, test } from "vitest";

import { runSlice, sliceBudget } from "./slices";

/** Work of `costs` ms per step on a clock that only the steps move. */
function work(costs: number[]) {
  let now = 0;
  let done = 0;
  return {
    clock: () => now,
    step: () => {
      now += costs[done]!;
      done++;
      return done < costs.length;
    },
    get done() {
      return done;
    },
  };
}

test.each([
  // costs per step, budget, steps run in the slice, whether all is done
  [[2, 2, 2, 2, 2, 2, 2, 2], 7, 3, false],
  [[2, 2, 2], 100, 3, true],
  [[30, 1, 1], 10, 1, false],
  [[1, 1, 8, 1, 1], 10, 3, false],
  [[5], 1, 1, true],
])("steps of %j in a slice of %i ms: %i run, done %s", (costs, budget, steps, finished) => {
  const w = work(costs);
  expect(runSlice(w.step, budget, w.clock)).toBe(finished);
  expect(w.done).toBe(steps);
});

test("slices one after another run every step once", () => {
  const w = work(Array.from({ length: 50 }, (_, i) => 1 + (i % 3)));
  let slices = 0;
  while (!runSlice(w.step, 10, w.clock)) slices++;
  expect(w.done).toBe(50);
  expect(slices).toBeGreaterThan(5);
});

test.each([
  [5, 20],
  [25, 15],
  [38, 4],
  [90, 4],
])("after a frame drawn in %i ms, settling gets %i ms", (drawn, budget) => {
  expect(sliceBudget(drawn)).toBe(budget);
});
