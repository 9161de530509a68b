// The words the painter draws on the canvas, in the reader's language: the centre, the rings,
// the tooltip, the labels under nodes and the made-up names of the illustrative outer nodes.
import type { Lang, Translate } from "../../i18n";
import { MAX_DEPTH, type Trend } from "./nodes";
import { SAMPLE_NAMES } from "./sampleNames";

export interface GraphTexts {
  me: string;
  /** The rings' labels, strong to weak. */
  rings: readonly [string, string, string];
  /** The label of a degree, 1 to 6. */
  depth: (degree: number) => string;
  trend: Readonly<Record<Trend, string>>;
  /** How often, from a frequency score. */
  frequency: (score: number) => string;
  interactions: (n: number) => string;
  score: (n: number) => string;
  degree: (n: number) => string;
  illustrative: string;
  /** Made-up names for the outer nodes, one list per degree from 2. */
  sampleNames: readonly (readonly string[])[];
}

const DEPTHS = [
  "graph.depth.1",
  "graph.depth.2",
  "graph.depth.3",
  "graph.depth.4",
  "graph.depth.5",
  "graph.depth.6",
] as const;

/** The label of a degree, 1 to 6 (out-of-range degrees take the nearest). */
export function depthLabel(t: Translate, degree: number): string {
  return t(DEPTHS[Math.min(Math.max(degree, 1), MAX_DEPTH) - 1]!);
}

export function graphTexts(t: Translate, lang: Lang): GraphTexts {
  return {
    me: t("graph.me"),
    rings: [t("graph.ring.strong"), t("graph.ring.medium"), t("graph.ring.weak")],
    depth: (degree) => depthLabel(t, degree),
    trend: { up: t("graph.trend.up"), down: t("graph.trend.down"), flat: t("graph.trend.flat") },
    frequency: (score) => t(score > 60 ? "graph.freq.high" : score >= 25 ? "graph.freq.mid" : "graph.freq.low"),
    interactions: (n) => t("graph.times", { n }),
    score: (n) => t("graph.score", { n }),
    degree: (n) => t("graph.degree", { n }),
    illustrative: t("graph.illustrative"),
    sampleNames: SAMPLE_NAMES[lang],
  };
}

/** Every character the texts may draw, so the canvas can ask for their glyphs before it needs them. */
export function textCharacters(texts: GraphTexts): string {
  const all = [
    texts.me,
    ...texts.rings,
    ...DEPTHS.map((_, i) => texts.depth(i + 1)),
    ...Object.values(texts.trend),
    texts.frequency(100),
    texts.frequency(40),
    texts.frequency(0),
    texts.interactions(12),
    texts.score(88),
    texts.degree(3),
    texts.illustrative,
    ...texts.sampleNames.flat(),
    "—°·0123456789%",
  ];
  return [...new Set(all.join(""))].join("");
}
