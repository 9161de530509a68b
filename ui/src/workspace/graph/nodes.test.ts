import { describe, expect, test } from "vitest";

import { newContactRecord, type Contact } from "../../data/records";
import { byStrength, drawnContacts, nextPage, previousPage, searchMatches } from "./drawn";
import { angleJitter, buildNodes, contactNode, idHash, outerNodes, ringBase, ringFactor } from "./nodes";
import { nameShown, nameWeight, tooltipLines } from "./painter";
import { graphTexts } from "./graphTexts";
import { SAMPLE_NAMES } from "./sampleNames";
import { translate, type Lang, type MessageKey, type MessageValues } from "../../i18n";

const textsIn = (lang: Lang) =>
  graphTexts((key: MessageKey, values?: MessageValues) => translate(lang, key, values), lang);
const [zh, en, ru, de] = (["zh", "en", "ru", "de"] as const).map(textsIn) as [
  ReturnType<typeof textsIn>,
  ReturnType<typeof textsIn>,
  ReturnType<typeof textsIn>,
  ReturnType<typeof textsIn>,
];

const NOW = Date.parse("2026-06-01T12:00:00Z");
const DAY = 86_400_000;
const contact = (id: string, over: Partial<Contact> = {}) => newContactRecord({ id, user_id: "u", name: id, ...over });
const ago = (days: number) => new Date(NOW - days * DAY).toISOString();

test("an id's hash gives its angle jitter and ring offset", () => {
  const h = idHash("abc");
  expect(h).toBe(96354);
  expect(angleJitter(h)).toBeCloseTo(-0.2222, 4);
  expect(ringFactor(h)).toBeCloseTo(0.91824, 5);
  expect([80, 60, 10].map((ds) => ringBase(ds) * ringFactor(h))).toEqual([
    expect.closeTo(99.17, 2),
    expect.closeTo(151.51, 2),
    expect.closeTo(209.36, 2),
  ]);
  // Long ids wrap modulo 2^32 instead of growing.
  expect(idHash("x".repeat(500))).toBeLessThan(2 ** 32);
});

describe("a contact's node", () => {
  test.each([
    // strength, last contact, interactions → ds, days, trend, freqScore
    [80, ago(44), 0, 78, 44, "flat", 47.2],
    [80, ago(100), 0, 70, 100, "down", 0],
    [80, null, 0, 80, 0, "up", 100],
    [30, ago(5), 12, 30, 5, "up", 100],
    [5, ago(400), 3, 0, 400, "flat", 12],
    // A time in the future counts as today.
    [60, ago(-3), 0, 60, 0, "up", 100],
  ] as const)("strength %i, last contact %s, %i interactions", (strength, last, count, ds, days, trend, freq) => {
    const n = contactNode(
      contact("c", { strength, last_contact_at: last, interaction_count: count }),
      0,
      1,
      undefined,
      NOW,
    );
    expect({ ds: n.ds, days: n.days, trend: n.trend }).toEqual({ ds, days, trend });
    expect(n.freqScore).toBeCloseTo(freq, 6);
  });

  test("size grows with interactions up to 40, and a node keeps its previous place", () => {
    expect(
      [0, 20, 40, 400].map((k) => contactNode(contact("c", { interaction_count: k }), 0, 1, undefined, NOW).r),
    ).toEqual([12, 19.5, 27, 27]);
    const before = { ...contactNode(contact("c"), 0, 1, undefined, NOW), px: 5, py: 6, vx: 10, vy: -10 };
    const after = contactNode(contact("c"), 3, 9, before, NOW);
    expect([after.px, after.py, after.vx, after.vy]).toEqual([5, 6, 3, -3]);
  });

  test("the strongest starts at the top, the others follow clockwise", () => {
    const nodes = buildNodes(
      ["a", "b", "c", "d"].map((id) => contact(id)),
      [],
      1,
      NOW,
      Math.random,
    );
    const angles = nodes.map((n) => Math.atan2(n.py, n.px) - angleJitter(idHash(n.id)));
    expect(angles.map((a) => ((a + 2 * Math.PI) % (2 * Math.PI)) / (Math.PI / 2))).toEqual([
      expect.closeTo(3, 9),
      expect.closeTo(0, 9),
      expect.closeTo(1, 9),
      expect.closeTo(2, 9),
    ]);
  });
});

describe("illustrative degrees", () => {
  const first = (count: number) =>
    buildNodes(
      Array.from({ length: count }, (_, i) => contact(`c${i}`)),
      [],
      1,
      NOW,
      Math.random,
    );
  const counts = (depth: number, contacts: number, random: () => number) => {
    const byDegree = new Map<number, number>();
    for (const n of outerNodes(first(contacts), depth, random))
      byDegree.set(n.degree, (byDegree.get(n.degree) ?? 0) + 1);
    return Object.fromEntries(byDegree);
  };

  test.each([
    [2, 3, () => 0, { 2: 6 }],
    [2, 3, () => 0.999, { 2: 9 }],
    [6, 10, () => 0.999, { 2: 12, 3: 8, 4: 3, 5: 3, 6: 2 }],
    [6, 10, () => 0, { 2: 8, 3: 4, 4: 3, 5: 3, 6: 2 }],
    [6, 1, () => 0.999, { 2: 3, 3: 6, 4: 3, 5: 3, 6: 2 }],
  ])("depth %i over %i contacts", (depth, contacts, random, expected) => {
    expect(counts(depth, contacts, random)).toEqual(expected);
  });

  test("each hangs from its parent, named from its list, further out than the parent", () => {
    const outer = outerNodes(first(2), 3, () => 0.5);
    expect(outer.map((n) => n.id).slice(0, 3)).toEqual(["d2_c0_0", "d2_c0_1", "d2_c0_2"]);
    expect(outer.find((n) => n.degree === 3)?.id).toBe("d3_d2_c0_0_0");
    for (const n of outer) {
      const parent = [...first(2), ...outer].find((p) => p.id === n.parentId)!;
      expect(Math.hypot(n.px, n.py)).toBeGreaterThan(Math.hypot(parent.px, parent.py));
      expect(n).toMatchObject({ contact: null, rank: 999, trend: "flat", vx: 0, vy: 0 });
      expect(n.avatar).toBe(n.name[0]);
    }
  });
});

describe("which contacts are drawn", () => {
  const many = byStrength(Array.from({ length: 101 }, (_, i) => contact(`p${i}`, { strength: 100 - (i % 50) })));
  const range = (start: number) => {
    const d = drawnContacts(many, { batch: 100, pageStart: start, filter: null });
    return `${d.start + 1}–${d.lastShown}`;
  };

  test("101 contacts in batches of 100 page round both ways", () => {
    expect(range(0)).toBe("1–100");
    expect(range(nextPage(0, 101, 100))).toBe("101–101");
    expect(range(nextPage(100, 101, 100))).toBe("1–100");
    expect(range(previousPage(0, 101, 100))).toBe("101–101");
    expect(range(previousPage(100, 101, 100))).toBe("1–100");
    // A page start left past the end after contacts went is pulled back.
    expect(range(500)).toBe("101–101");
  });

  test("a tag filter draws all of the tag and ignores paging; no paging below the batch", () => {
    const tagged = many.map((c, i) => (i % 2 ? { ...c, category_id: "t" } : c));
    expect(drawnContacts(tagged, { batch: 50, pageStart: 50, filter: "t" }).contacts).toHaveLength(50);
    expect(drawnContacts(tagged, { batch: 50, pageStart: 0, filter: "none" }).contacts).toHaveLength(0);
    expect(drawnContacts(many.slice(0, 50), { batch: 50, pageStart: 30, filter: null })).toMatchObject({
      paging: false,
      start: 0,
    });
  });

  test("equal strengths keep the workspace's order", () => {
    expect(
      byStrength([contact("a", { strength: 5 }), contact("b", { strength: 9 }), contact("c", { strength: 5 })]).map(
        (c) => c.id,
      ),
    ).toEqual(["b", "a", "c"]);
  });

  test.each([
    ["  ACME ", ["Bo", "Al"]],
    ["zhang", ["Zhang San"]],
    ["   ", []],
    ["v", ["Eve 1", "Eve 2", "Eve 3", "Eve 4", "Eve 5", "Eve 6"]],
  ])("searching %j", (text, names) => {
    const people = [
      contact("a", { name: "Al", company: "Acme", strength: 10 }),
      contact("b", { name: "Bo", company: "acme corp", strength: 90 }),
      contact("z", { name: "Zhang San", strength: 1, role: "acme" }),
      ...Array.from({ length: 8 }, (_, i) => contact(`e${i}`, { name: `Eve ${i + 1}`, strength: 80 - i })),
    ];
    expect(searchMatches(people, text).map((c) => c.name)).toEqual(names);
  });
});

describe("labels", () => {
  test("the tooltip of a contact and of an illustrative node", () => {
    const n = contactNode(contact("c", { interaction_count: 12, last_contact_at: ago(10) }), 0, 1, undefined, NOW);
    expect({ trend: n.trend, freq: n.freqScore }).toEqual({ trend: "up", freq: 100 });
    expect(tooltipLines({ ...n, freqScore: 40 }, zh)).toEqual(["12次 · 上升", "— · 中频"]);
    expect(tooltipLines({ ...n, company: "Acme", freqScore: 61, trend: "flat" }, zh)).toEqual([
      "12次 · 稳定",
      "Acme · 高频",
    ]);
    expect(tooltipLines({ ...n, degree: 3, contact: null }, zh)).toEqual(["3° 间接关系", "示意网络"]);
    expect(tooltipLines({ ...n, interactions: 1, freqScore: 10, trend: "down" }, en)).toEqual([
      "1 interaction · falling",
      "— · rare",
    ]);
    expect(tooltipLines({ ...n, interactions: 5, trend: "up" }, ru)[0]).toBe("5 контактов · растёт");
    expect(tooltipLines({ ...n, degree: 6, contact: null }, de)).toEqual(["6° Sechs Grade", "Beispielnetz"]);
  });

  test.each([
    [21, 1, false, false, true],
    [22, 1, false, false, false],
    [22, 1.26, false, false, true],
    [22, 1, true, false, true],
    [22, 1, false, true, true],
  ])("rank %i at scale %f (tagged %s, emphasised %s) shows its name: %s", (rank, s, tagged, emph, shown) => {
    const n = contactNode(contact("c", { category_id: tagged ? "t" : null }), rank, 30, undefined, NOW);
    expect(nameShown(n, emph, s)).toBe(shown);
  });

  test("of two crossing names the nearer, then the tagged, then the stronger is written; a dimmed one never first", () => {
    const node = (degree: number, strength: number, tagged = false) => ({
      ...contactNode(contact("c", { strength, category_id: tagged ? "t" : null }), 0, 1, undefined, NOW),
      degree,
    });
    const order = [
      [node(1, 10), false],
      [node(2, 99, true), false],
      [node(2, 99), false],
      [node(2, 40), false],
      [node(1, 99, true), true],
    ] as const;
    const weights = order.map(([n, dimmed]) => nameWeight(n, dimmed));
    expect([...weights].sort((a, b) => b - a)).toEqual(weights);
  });

  test.each(Object.keys(SAMPLE_NAMES) as Lang[])("the illustrative nodes in %s take that language's names", (lang) => {
    const names = new Set(SAMPLE_NAMES[lang].flat());
    const first = buildNodes([contact("a"), contact("b")], [], 1, NOW, () => 0.5);
    const outer = outerNodes(first, 6, () => 0.5, SAMPLE_NAMES[lang]);
    expect(outer.length).toBeGreaterThan(0);
    for (const n of outer) {
      expect(names.has(n.name), n.name).toBe(true);
      expect(n.avatar).toBe([...n.name][0]);
    }
  });

  test("illustrative names show only above 135%", () => {
    const [outer] = outerNodes(buildNodes([contact("a")], [], 1, NOW, Math.random), 2, Math.random);
    expect([1.35, 1.36].map((s) => nameShown(outer!, false, s))).toEqual([false, true]);
  });
});
