// The colours every view gives contacts: by tag where the tag is known, else by strength, and
// the tints drawn from them.
import type { Category, Contact } from "../data/records";
import { tagColor } from "../data/tagColor";

export function strengthColor(strength: number): string {
  if (strength >= 75) return "#e0504f";
  if (strength >= 50) return "#d48a20";
  return "#4aa3df";
}

/** The contact's tag colour when its tag is known, else its strength colour. */
export function contactColor(
  contact: Pick<Contact, "category_id" | "strength">,
  catColor: Readonly<Record<string, string>>,
): string {
  const id = contact.category_id;
  return id && Object.hasOwn(catColor, id) ? catColor[id]! : strengthColor(contact.strength);
}

/**
 * A translucent tint of a colour. Other devices may store colours that are not #rrggbb, so the
 * browser mixes it rather than an alpha suffix being glued on; a colour it cannot read draws nothing.
 */
export function tint(color: string, percent: number): string {
  return `color-mix(in srgb, ${color} ${percent}%, transparent)`;
}

// One map per tag list, so every view that colours contacts shares it and sees it change only
// when the tags do.
const colourMaps = new WeakMap<readonly Pick<Category, "id" | "color">[], Record<string, string>>();

/** Tag id → colour, as the views colour contacts. */
export function catColorMap(categories: readonly Pick<Category, "id" | "color">[]): Record<string, string> {
  let map = colourMaps.get(categories);
  if (!map) {
    map = {};
    for (const c of categories) map[c.id] = tagColor(c.color);
    colourMaps.set(categories, map);
  }
  return map;
}
