// A tag's colour ends up in CSS (backgrounds, shadows, colour mixes), so only the form this program
// writes is ever used: #rrggbb. Anything else — from a backup, the cloud, another device or an older
// build — draws in the default colour, so no stored text can make the page fetch an address.
import type { TableDef } from "./tables";

export const DEFAULT_TAG_COLOR = "#5856d6";

const HEX = /^#[0-9a-f]{6}$/i;

/** The colour to store and draw: the value when it is #rrggbb (lower-cased), else the default. */
export function tagColor(value: unknown): string {
  return typeof value === "string" && HEX.test(value) ? value.toLowerCase() : DEFAULT_TAG_COLOR;
}

/** A tag row, or a patch of one, with its colour (when it names one) made safe. */
export function withTagColor<T extends object>(row: T): T {
  return "color" in row ? { ...row, color: tagColor(row.color) } : row;
}

/** A row of a table with every colour column made safe. */
export function withSafeColours<T extends object>(t: TableDef, row: T): T {
  const colours = Object.keys(t.columns).filter((c) => t.columns[c]!.kind === "colour" && c in row);
  if (colours.length === 0) return row;
  const out = { ...row } as Record<string, unknown>;
  for (const c of colours) out[c] = tagColor(out[c]);
  return out as T;
}
