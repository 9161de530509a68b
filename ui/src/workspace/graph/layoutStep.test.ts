import { expect, test } from "vitest";

import { newContactRecord } from "../../data/records";
import { layoutStep, pairwiseLayoutStep, settle, Settler } from "./layoutStep";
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

test.each([
  [300, 1, 8, 1],
  [300, 1, 8, 7],
  [200, 4, 9, 50],
])(
  "%i contacts at depth %i (seed %i), settled %i steps at a time, end where settling at once does",
  (count, depth, seed, each) => {
    const whole = network(count, depth, seed);
    const parts = clone(whole);
    settle(whole, 220);
    const settler = new Settler(parts, 220);
    let runs = 0;
    for (let more = true; more; runs++) {
      for (let k = 0; k < each && more; k++) more = settler.step();
      settler.write();
    }
    expect(settler.done).toBe(true);
    expect(runs).toBe(Math.ceil(220 / each));
    expect(positions(parts)).toEqual(positions(whole));
  },
);

test.each([1, 37, 256])("settled %i nodes at a time, a layout ends where settling at once does", (part) => {
  const whole = network(300, 3, 11);
  const parts = clone(whole);
  settle(whole, 220);
  const settler = new Settler(parts, 220);
  let calls = 0;
  while (settler.part(part)) calls++;
  settler.write();
  expect(calls + 1).toBe(220 * Math.ceil(whole.length / part));
  expect(positions(parts)).toEqual(positions(whole));
});

test("a node held while settling stays where it was put, and the others settle around it", () => {
  const nodes = network(200, 1, 10);
  const settler = new Settler(nodes, 220);
  for (let k = 0; k < 20; k++) settler.step();
  settler.hold(5, 1234, -567);
  while (settler.step());
  settler.write();
  expect([nodes[5]!.px, nodes[5]!.py, nodes[5]!.vx, nodes[5]!.vy]).toEqual([1234, -567, 0, 0]);
  expect(nodes.every((n) => Number.isFinite(n.px) && Number.isFinite(n.py))).toBe(true);
});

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
