import { expect, test } from "vitest";

import { PAGE, selectAll } from "./cloudRows";

// A table of `total` rows behind an API that answers at most `cap` rows to one read.
test.each([
  [0, 1000],
  [999, 1000],
  [2345, 1000],
  [2345, 300],
  [PAGE, 1],
])("%i rows read through a cap of %i come back whole and in order", async (total, cap) => {
  const reads: [number, number][] = [];
  const rows = await selectAll<number>((from, to) => {
    reads.push([from, to]);
    const data = Array.from({ length: Math.max(0, Math.min(to + 1, total) - from) }, (_, i) => from + i);
    return Promise.resolve({ data: data.slice(0, cap), error: null });
  });
  expect(rows).toEqual(Array.from({ length: total }, (_, i) => i));
  expect(reads.every(([from, to]) => to - from + 1 === PAGE)).toBe(true);
});

test("a failed read raises the cloud's message", async () => {
  await expect(selectAll(() => Promise.resolve({ data: null, error: { message: "JWT expired" } }))).rejects.toThrow(
    "JWT expired",
  );
});
