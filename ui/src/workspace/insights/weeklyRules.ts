// The weekly picks: what an answer becomes, what a failure says, and which contact a pick means.
import type { Contact } from "../../data/records";
import type { MessageKey } from "../../i18n";
import type { AssistantFailure } from "../assistant/askAssistant";

export interface Pick {
  name: string;
  reason: string;
  opener: string;
}

export const WEEKLY_FAILURE: Record<AssistantFailure, MessageKey> = {
  unauth: "insights.fail.unauth",
  rate_limit: "insights.fail.rate",
  error: "panel.fail.error",
};

const text = (v: unknown) => (typeof v === "string" ? v : "");

/** The first three picks of an answer; an answer without a list has none. */
export function picksOf(data: Record<string, unknown>): Pick[] {
  const list = Array.isArray(data.picks) ? data.picks : [];
  return list.slice(0, 3).map((p: unknown) => {
    const o = (p && typeof p === "object" ? p : {}) as Record<string, unknown>;
    return { name: text(o.name), reason: text(o.reason), opener: text(o.opener) };
  });
}

/** Contacts by name, for the picks: a later contact of the same name wins. */
export function contactsByName(contacts: readonly Contact[]): Map<string, Contact> {
  const byName = new Map<string, Contact>();
  for (const c of contacts) if (c.name) byName.set(c.name, c);
  return byName;
}

/** The first character of a name, or "·". */
export const initial = (name: string | null | undefined) => (name ? Array.from(name)[0]! : "·");
