// How two contacts become one: per field the newer non-empty value wins unless the user picks the
// other; interactions add up; the later last contact stays; the kept contact keeps its tag; a
// reminder moves across when the kept contact has none. Pure.
import type { Contact, ContactPatch, ReminderSetting } from "../../data/records";

/** The fields the merge dialog shows side by side, in the panel's order. */
export const MERGE_FIELDS = [
  "name",
  "company",
  "role",
  "industry",
  "city",
  "phone",
  "email",
  "birthday",
  "met_at",
  "resource_tags",
  "preferences",
  "notes",
] as const satisfies readonly (keyof Contact)[];

export type MergeField = (typeof MERGE_FIELDS)[number];
export type Side = "kept" | "other";
export type MergeChoices = Record<MergeField, Side>;

const filled = (value: string | null) => value !== null && value.trim() !== "";

/** Later of two stored times; an unreadable or missing one never wins. */
function later(a: string | null, b: string | null): string | null {
  if (!a) return b;
  if (!b) return a;
  const ta = Date.parse(a);
  const tb = Date.parse(b);
  if (Number.isNaN(tb)) return a;
  if (Number.isNaN(ta)) return b;
  return tb > ta ? b : a;
}

/** The side whose value a field takes unless the user picks the other. */
export function defaultSide(kept: Contact, other: Contact, field: MergeField): Side {
  const k = filled(kept[field]);
  const o = filled(other[field]);
  if (k !== o) return k ? "kept" : "other";
  if (!k) return "kept";
  // Only a strictly newer, readable time moves the choice to the other side.
  return Date.parse(other.updated_at) > Date.parse(kept.updated_at) ? "other" : "kept";
}

export function defaultChoices(kept: Contact, other: Contact): MergeChoices {
  return Object.fromEntries(MERGE_FIELDS.map((f) => [f, defaultSide(kept, other, f)])) as MergeChoices;
}

/** Whether the two differ in `field` at all; equal fields need no choice. */
export function differs(kept: Contact, other: Contact, field: MergeField): boolean {
  return (kept[field] ?? "").trim() !== (other[field] ?? "").trim();
}

/** What the kept contact is written with. */
export function mergePatch(kept: Contact, other: Contact, choices: MergeChoices): ContactPatch {
  const patch: ContactPatch = {};
  for (const field of MERGE_FIELDS) {
    const value = choices[field] === "other" ? other[field] : kept[field];
    if (value !== kept[field]) patch[field] = value;
  }
  patch.interaction_count = kept.interaction_count + other.interaction_count;
  const last = later(kept.last_contact_at, other.last_contact_at);
  if (last !== kept.last_contact_at) patch.last_contact_at = last;
  return patch;
}

/** The reminder the kept contact ends with, or null when it keeps its own (or none moves). */
export function movedReminder(
  kept: ReminderSetting | null | undefined,
  other: ReminderSetting | null | undefined,
): ReminderSetting | null {
  if (kept?.enabled) return null;
  return other?.enabled ? { frequency_days: other.frequency_days, enabled: 1 } : null;
}
