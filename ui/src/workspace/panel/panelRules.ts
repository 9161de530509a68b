// The contact panel's rules: what a field saves, what the last contact reads, the reminder's
// switch and choices, and what a guess of industry and tags changes.
import type { Contact, ReminderSetting } from "../../data/records";
import type { MessageKey, Translate } from "../../i18n";
import type { AssistantFailure } from "../assistant/askAssistant";

export const PANEL_GOLD = "#c9953a";

/** The avatar's colour: the contact's tag's when that tag is loaded, else gold. */
export function avatarColour(contact: Pick<Contact, "category_id">, catColor: Readonly<Record<string, string>>) {
  const id = contact.category_id;
  return id && Object.hasOwn(catColor, id) ? catColor[id]! : PANEL_GOLD;
}

/**
 * What leaving a field saves: nothing (undefined) when the stripped text equals the stored value,
 * else the stripped text, or null when nothing is left of it.
 */
export function fieldSave(stored: string | null | undefined, typed: string): string | null | undefined {
  const text = typed.trim();
  if (text === (stored ?? "")) return undefined;
  return text === "" ? null : text;
}

/** What leaving the name field saves: a new non-empty name, or nothing. */
export function nameSave(stored: string | null | undefined, typed: string): string | undefined {
  const text = typed.trim();
  return text !== "" && text !== (stored ?? "") ? text : undefined;
}

/** The "最近联系" tile: never, today, or days ago, a warning from 90 days. */
export function lastContactText(days: number, t: Translate): { text: string; warn: boolean } {
  if (days < 0) return { text: t("panel.last.never"), warn: false };
  if (days === 0) return { text: t("panel.last.today"), warn: false };
  return { text: t("panel.last.days", { n: days }), warn: days >= 90 };
}

export const FREQUENCIES = [7, 14, 30, 60, 90] as const;

/** The switch and the drop-down as a stored reminder sets them. */
export function reminderView(reminder: ReminderSetting | null | undefined): { on: boolean; frequency: number } {
  return {
    on: Boolean(reminder && Number(reminder.enabled)),
    frequency: reminder?.frequency_days || 30,
  };
}

/** The drop-down's choices: the five, and a stored frequency that is none of them, in its place. */
export function frequencyChoices(frequency: number): number[] {
  const all: number[] = [...FREQUENCIES];
  if (!all.includes(frequency)) all.push(frequency);
  return all.sort((a, b) => a - b);
}

/** What a click on the switch stores. */
export const toggledReminder = (view: { on: boolean; frequency: number }): ReminderSetting => ({
  frequency_days: view.frequency,
  enabled: view.on ? 0 : 1,
});

/** Whether the guess button shows: while industry or resource tags are empty. */
export const guessOffered = (c: Pick<Contact, "industry" | "resource_tags">) => !c.industry || !c.resource_tags;

/**
 * The fields a guess fills: only those the contact had empty, and only with something; the tags
 * joined the way the reader's language lists things.
 */
export function guessChanges(
  c: Pick<Contact, "industry" | "resource_tags">,
  answer: Record<string, unknown>,
  separator: string,
): Partial<Pick<Contact, "industry" | "resource_tags">> | null {
  const changes: Partial<Pick<Contact, "industry" | "resource_tags">> = {};
  const industry = typeof answer.industry === "string" ? answer.industry.trim() : "";
  const tags = Array.isArray(answer.tags)
    ? answer.tags.filter((t): t is string => typeof t === "string" && t !== "")
    : [];
  if (industry && !c.industry) changes.industry = industry;
  if (tags.length > 0 && !c.resource_tags) changes.resource_tags = tags.join(separator);
  return Object.keys(changes).length > 0 ? changes : null;
}

export const SUMMARY_FAILURE: Record<AssistantFailure, MessageKey> = {
  unauth: "panel.fail.unauth",
  rate_limit: "panel.fail.rate",
  error: "panel.fail.error",
};

/**
 * What leaving the birthday field saves. The field is plain text in every engine (a date field
 * shows today's date when empty, which reads as a birthday of today). A real date written year
 * first, with "-", "/" or "." between the parts, is stored as YYYY-MM-DD; anything else (a lunar
 * date, a month and day in words) is kept as typed.
 */
export function birthdaySave(stored: string | null | undefined, typed: string): string | null | undefined {
  const m = /^(\d{4})\s*[-/.年]\s*(\d{1,2})\s*[-/.月]\s*(\d{1,2})\s*日?$/.exec(typed.trim());
  if (m) {
    const [, y = "", mo = "", d = ""] = m;
    const [year, month, day] = [Number(y), Number(mo), Number(d)];
    const date = new Date(Date.UTC(year, month - 1, day));
    if (date.getUTCMonth() === month - 1 && date.getUTCDate() === day) {
      return fieldSave(stored, `${y}-${mo.padStart(2, "0")}-${d.padStart(2, "0")}`);
    }
  }
  return fieldSave(stored, typed);
}
