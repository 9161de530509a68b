import type { zh } from "./zh.ts";

export type PhraseKey = keyof typeof zh;

/** One language's phrases: every key, and count forms ("summary.daysAgo.one") where it has them. */
export type Phrases = Readonly<Record<PhraseKey, string>> & Readonly<Record<string, string>>;
