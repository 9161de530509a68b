// What every view shares about tags: a tag's display name, the palette and its colour names,
// counts and the order of a new tag.
import type { Category, Contact } from "../../data/records";
import { DEFAULT_TAG_COLOR } from "../../data/tagColor";

export { DEFAULT_TAG_COLOR };
import type { MessageKey, Translate } from "../../i18n";

export const PRESET_NAMES: Readonly<Record<string, MessageKey>> = {
  core: "tag.preset.core",
  strong: "tag.preset.strong",
  medium: "tag.preset.medium",
  weak: "tag.preset.weak",
  normal: "tag.preset.normal",
};

/** Its name, else its preset's name, else "未命名" (in the reader's language). */
export function tagDisplayName(tag: Pick<Category, "name" | "preset_key">, t: Translate): string {
  if (tag.name) return tag.name;
  const preset = tag.preset_key && Object.hasOwn(PRESET_NAMES, tag.preset_key) ? PRESET_NAMES[tag.preset_key] : null;
  return t(preset ?? "tag.unnamed");
}

export const TAG_PALETTE = [
  "#e0504f",
  "#d48a20",
  "#34c759",
  "#4aa3df",
  "#5856d6",
  "#af52de",
  "#ff2d55",
  "#5ac8fa",
  "#ff9500",
  "#8a94a6",
] as const;

/** The palette's colours by name, for those who hear rather than see them. */
export const COLOUR_NAMES: Readonly<Record<(typeof TAG_PALETTE)[number], MessageKey>> = {
  "#e0504f": "colour.red",
  "#d48a20": "colour.amber",
  "#34c759": "colour.green",
  "#4aa3df": "colour.blue",
  "#5856d6": "colour.indigo",
  "#af52de": "colour.purple",
  "#ff2d55": "colour.pink",
  "#5ac8fa": "colour.sky",
  "#ff9500": "colour.orange",
  "#8a94a6": "colour.grey",
};

/** A new tag's `sort`: one past the largest, counting from 0, so the first tag gets 1. */
export function nextSort(categories: readonly Pick<Category, "sort">[]): number {
  return categories.reduce((top, c) => Math.max(top, c.sort), 0) + 1;
}

/** What a picker's pill shows for its value: nothing chosen, a tag that is not loaded, or the tag. */
export type PillLook = { kind: "none" } | { kind: "missing" } | { kind: "tag"; tag: Category };

export function pillLook(value: string | null | undefined, categories: readonly Category[]): PillLook {
  if (!value) return { kind: "none" };
  const tag = categories.find((c) => c.id === value);
  return tag ? { kind: "tag", tag } : { kind: "missing" };
}

/** A rename typed in the manager: the stripped text, or null when it is empty or changes nothing shown. */
export function renamedTo(tag: Pick<Category, "name" | "preset_key">, text: string, t: Translate): string | null {
  const name = text.trim();
  return name === "" || name === tagDisplayName(tag, t) ? null : name;
}

/** Tag id → how many contacts carry it; untagged contacts are not counted. */
export function tagCounts(contacts: readonly Pick<Contact, "category_id">[]): Record<string, number> {
  const counts: Record<string, number> = {};
  for (const c of contacts) if (c.category_id) counts[c.category_id] = (counts[c.category_id] ?? 0) + 1;
  return counts;
}
