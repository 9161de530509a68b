// The graph's nodes: one per drawn contact, placed on the ring its strength earns, and the
// illustrative friends of friends hung around the strongest of them.
import type { Contact } from "../../data/records";
import { daysSince } from "../../ui/daysSince";
import { SAMPLE_NAMES } from "./sampleNames";

export type Trend = "up" | "down" | "flat";

export interface GraphNode {
  id: string;
  name: string;
  avatar: string;
  degree: number;
  parentId: string | null;
  contact: Contact | null;
  company: string | null;
  industry: string | null;
  role: string | null;
  px: number;
  py: number;
  vx: number;
  vy: number;
  r: number;
  targetDist: number;
  ds: number;
  days: number;
  interactions: number;
  freqScore: number;
  trend: Trend;
  rank: number;
}

export const MAX_DEPTH = 6;

/** The hash of an id: h := 31h + c over its UTF-16 units, modulo 2^32. */
export function idHash(id: string): number {
  let h = 0;
  for (let i = 0; i < id.length; i++) h = (Math.imul(31, h) + id.charCodeAt(i)) >>> 0;
  return h;
}

export function angleJitter(h: number): number {
  return ((Math.floor(h / 1000) % 1000) / 1000 - 0.5) * 0.55;
}

export function ringFactor(h: number): number {
  return 1 + ((h % 1000) / 1000 - 0.5) * 0.56;
}

/** The strength left after one point is lost per full week beyond 30 days without contact. */
export function decayedStrength(strength: number, days: number): number {
  if (days <= 0) return strength;
  return Math.max(0, strength - Math.max(0, Math.floor((days - 30) / 7)));
}

export function ringBase(ds: number): number {
  if (ds >= 75) return 108;
  if (ds >= 50) return 165;
  return 228;
}

/** The first character of a name (a whole code point), or nothing. */
export function firstChar(name: string): string {
  const cp = name.codePointAt(0);
  return cp === undefined ? "" : String.fromCodePoint(cp);
}

/** One contact's node, at index i of d drawn; it keeps the place of its previous node if any. */
export function contactNode(contact: Contact, i: number, d: number, previous: GraphNode | undefined, now: number) {
  const since = daysSince(contact.last_contact_at, now);
  const ds = decayedStrength(contact.strength, since);
  const days = Math.max(0, since);
  const h = idHash(contact.id);
  const targetDist = ringBase(ds) * ringFactor(h);
  const angle = (i / Math.max(d, 1)) * 2 * Math.PI - Math.PI / 2 + angleJitter(h);
  const interactions = contact.interaction_count;
  const name = contact.name ?? "";
  const node: GraphNode = {
    id: contact.id,
    name,
    avatar: firstChar(name),
    degree: 1,
    parentId: null,
    contact,
    company: contact.company,
    industry: contact.industry,
    role: contact.role,
    px: Math.cos(angle) * targetDist,
    py: Math.sin(angle) * targetDist,
    vx: 0,
    vy: 0,
    r: 12 + (Math.min(interactions, 40) / 40) * 15,
    targetDist,
    ds,
    days,
    interactions,
    freqScore: Math.min(100, 4 * interactions + Math.max(0, 100 - 1.2 * days)),
    trend: contact.strength - ds >= 8 ? "down" : days < 20 ? "up" : "flat",
    rank: i,
  };
  if (previous) {
    node.px = previous.px;
    node.py = previous.py;
    node.vx = 0.3 * previous.vx;
    node.vy = 0.3 * previous.vy;
  }
  return node;
}

interface OuterRow {
  parents: number;
  children: (random: () => number) => number;
  offset: (k: number, random: () => number) => number;
  /** The distance from the centre, from the parent's own distance or ring. */
  distance: (parent: GraphNode, t: number, k: number) => number;
  r: number;
  ds: (random: () => number) => number;
  days: (random: () => number) => number;
  interactions: (random: () => number) => number;
  freqScore: (random: () => number) => number;
  name: (t: number, k: number) => number;
  suffix: (k: number) => string;
}

const dist = (n: GraphNode) => Math.hypot(n.px, n.py);

/** Degrees 2 to 6, in order. */
const OUTER: readonly OuterRow[] = [
  {
    parents: 4,
    children: (rnd) => 2 + Math.floor(2 * rnd()),
    offset: (k) => (k - 0.5) * 0.85,
    distance: (p, _t, k) => p.targetDist + 340 + 80 * k,
    r: 10,
    ds: (rnd) => 40 + 30 * rnd(),
    days: (rnd) => 30 + Math.floor(60 * rnd()),
    interactions: (rnd) => 2 + Math.floor(8 * rnd()),
    freqScore: (rnd) => 20 + 40 * rnd(),
    name: (t, k) => (2 * t + k) % 8,
    suffix: (k) => `_${k}`,
  },
  {
    parents: 4,
    children: (rnd) => 1 + Math.floor(2 * rnd()),
    offset: (k) => (k - 0.5) * 0.7,
    distance: (p, _t, k) => dist(p) + 160 + 60 * k,
    r: 8,
    ds: (rnd) => 20 + 30 * rnd(),
    days: (rnd) => 60 + Math.floor(90 * rnd()),
    interactions: (rnd) => 1 + Math.floor(4 * rnd()),
    freqScore: (rnd) => 10 + 25 * rnd(),
    name: (t, k) => (2 * t + k) % 8,
    suffix: (k) => `_${k}`,
  },
  {
    parents: 3,
    children: () => 1,
    offset: (_k, rnd) => (rnd() - 0.5) * 0.6,
    distance: (p, t) => dist(p) + 130 + 50 * t,
    r: 6.5,
    ds: (rnd) => 10 + 20 * rnd(),
    days: (rnd) => 90 + Math.floor(120 * rnd()),
    interactions: () => 0,
    freqScore: () => 5,
    name: (t) => t % 6,
    suffix: () => "",
  },
  {
    parents: 3,
    children: () => 1,
    offset: (_k, rnd) => (rnd() - 0.5) * 0.5,
    distance: (p, t) => dist(p) + 110 + 40 * t,
    r: 5.5,
    ds: (rnd) => 8 + 15 * rnd(),
    days: (rnd) => 120 + Math.floor(120 * rnd()),
    interactions: () => 0,
    freqScore: () => 3,
    name: (t) => t % 6,
    suffix: () => "",
  },
  {
    parents: 2,
    children: () => 1,
    offset: (_k, rnd) => (rnd() - 0.5) * 0.4,
    distance: (p, t) => dist(p) + 90 + 35 * t,
    r: 4.5,
    ds: (rnd) => 5 + 10 * rnd(),
    days: (rnd) => 180 + Math.floor(180 * rnd()),
    interactions: () => 0,
    freqScore: () => 2,
    name: (t) => t % 4,
    suffix: () => "",
  },
];

/**
 * The illustrative nodes of degrees 2 to depth, made fresh (and different) on every build; their
 * made-up names come from `sampleNames`, one list per degree from 2.
 */
export function outerNodes(
  firstDegree: readonly GraphNode[],
  depth: number,
  random: () => number,
  sampleNames: readonly (readonly string[])[] = SAMPLE_NAMES.zh,
): GraphNode[] {
  const out: GraphNode[] = [];
  let previous = firstDegree;
  for (let degree = 2; degree <= Math.min(depth, MAX_DEPTH); degree++) {
    const row = OUTER[degree - 2]!;
    const names = sampleNames[degree - 2]!;
    const made: GraphNode[] = [];
    previous.slice(0, row.parents).forEach((parent, t) => {
      const count = row.children(random);
      for (let k = 0; k < count; k++) {
        const angle = Math.atan2(parent.py, parent.px) + row.offset(k, random);
        const l = row.distance(parent, t, k);
        const name = names[row.name(t, k)]!;
        made.push({
          id: `d${degree}_${parent.id}${row.suffix(k)}`,
          name,
          avatar: firstChar(name),
          degree,
          parentId: parent.id,
          contact: null,
          company: null,
          industry: null,
          role: null,
          px: Math.cos(angle) * l,
          py: Math.sin(angle) * l,
          vx: 0,
          vy: 0,
          r: row.r,
          targetDist: l,
          ds: row.ds(random),
          days: row.days(random),
          interactions: row.interactions(random),
          freqScore: row.freqScore(random),
          trend: "flat",
          rank: 999,
        });
      }
    });
    out.push(...made);
    previous = made;
  }
  return out;
}

/** Every node of a build: the drawn contacts in order, then the illustrative degrees. */
export function buildNodes(
  drawn: readonly Contact[],
  previous: readonly GraphNode[],
  depth: number,
  now: number,
  random: () => number,
  sampleNames: readonly (readonly string[])[] = SAMPLE_NAMES.zh,
): GraphNode[] {
  const before = new Map<string, GraphNode>();
  for (const n of previous) if (n.degree === 1 && !before.has(n.id)) before.set(n.id, n);
  const first = drawn.map((c, i) => contactNode(c, i, drawn.length, before.get(c.id), now));
  return [...first, ...outerNodes(first, depth, random, sampleNames)];
}
