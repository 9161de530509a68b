import { expect, test } from "vitest";

import { newContactRecord } from "../../data/records";
import { layoutStep, pairwiseLayoutStep, settle } from "./layoutStep";
import { buildNodes, type GraphNode } from "./nodes";

/** A small deterministic random source, so a failing case can be replayed. */
function seeded(seed: number) {
  let s = seed >>> 0;
  return () => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

function network(count: number, depth: number, seed: number): GraphNode[] {
  const rnd = seeded(seed);
  const contacts = Array.from({ length: count }, (_, i) =>
    newContactRecord({
      id: `c${i}-${Math.floor(rnd() * 1e6)}`,
      user_id: "u",
      name: `n${i}`,
      strength: Math.floor(rnd() * 101),
      interaction_count: Math.floor(rnd() * 60),
    }),
  );
  const nodes = buildNodes(contacts, [], depth, Date.now(), rnd);
  // Crowd some nodes onto the same spot and shuffle a few out of list order by degree.
  for (let i = 0; i + 1 < nodes.length; i += 17) {
    nodes[i + 1]!.px = nodes[i]!.px;
    nodes[i + 1]!.py = nodes[i]!.py;
  }
  if (nodes.length > 60) nodes.splice(30, 0, ...nodes.splice(nodes.length - 5, 5));
  return nodes;
}

const clone = (nodes: GraphNode[]) => nodes.map((n) => ({ ...n }));
const positions = (nodes: GraphNode[]) => nodes.map((n) => [n.px, n.py, n.vx, n.vy]);

test.each([
  [60, 1, 1, null],
  [300, 1, 2, null],
  [500, 6, 3, null],
  [1200, 2, 4, "pin"],
  [1600, 1, 5, null],
])("%i contacts at depth %i (seed %i): the grid step equals the pairwise step", (count, depth, seed, pin) => {
  const start = network(count, depth, seed);
  const pinned = pin ? start[7]!.id : null;
  const fast = clone(start);
  const plain = clone(start);
  for (let step = 0; step < 12; step++) {
    layoutStep(fast, pinned);
    pairwiseLayoutStep(plain, pinned);
  }
  expect(positions(fast)).toEqual(positions(plain));
  if (pinned) expect(positions(fast)[7]).toEqual(positions(start)[7]);
});

test.each([
  [300, 1, 6],
  [400, 3, 7],
])(
  "%i contacts at depth %i (seed %i): a whole rebuild's settling equals the pairwise steps",
  (count, depth, seed) => {
    const fast = network(count, depth, seed);
    const plain = clone(fast);
    settle(fast, 220);
    for (let step = 0; step < 220; step++) pairwiseLayoutStep(plain);
    expect(positions(fast)).toEqual(positions(plain));
    // The pairwise reference is slow on purpose; a busy machine needs more than the default limit.
  },
  120_000,
);

test("a single contact settles on its ring above the core", () => {
  const nodes = buildNodes(
    [newContactRecord({ id: "abc", user_id: "u", name: "A", strength: 80 })],
    [],
    1,
    Date.now(),
    Math.random,
  );
  for (let i = 0; i < 220; i++) layoutStep(nodes);
  const [n] = nodes;
  expect(Math.hypot(n!.px, n!.py)).toBeCloseTo(99.17, 1);
  expect(Math.atan2(n!.py, n!.px)).toBeCloseTo(-Math.PI / 2 - 0.2222, 3);
});

test("coordinates that are not finite do not break the step", () => {
  const nodes = network(100, 1, 9);
  nodes[3]!.px = Number.NaN;
  const plain = clone(nodes);
  layoutStep(nodes);
  pairwiseLayoutStep(plain);
  expect(positions(nodes)).toEqual(positions(plain));
});
