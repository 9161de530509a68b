// How the views order and pick contacts: strongest first, equal strengths in the order given.
import type { Contact } from "../data/records";
import { contactMatches, queryOf } from "./textSearch";

/** All contacts by strength, strongest first; equal strengths keep their order. */
export function byStrength(contacts: readonly Contact[]): Contact[] {
  // Array.prototype.sort is stable.
  return contacts.slice().sort((a, b) => b.strength - a.strength);
}

// What the palette and the graph's search read of a contact.
const FOUND_BY = ["name", "company"] as const;

/**
 * The `limit` strongest contacts whose name or company holds the text (trimmed, in any case
 * and accents aside) or sounds like it (pinyin); none for blank text. One pass that keeps only the best few, so a one-letter search over a large
 * network never sorts it whole.
 */
export function strongestMatches(contacts: readonly Contact[], text: string, limit: number): Contact[] {
  const q = queryOf(text);
  const top: Contact[] = [];
  if (q.folded === "" || limit <= 0) return top;
  for (const c of contacts) {
    if (top.length === limit && c.strength <= top[limit - 1]!.strength) continue;
    if (!contactMatches(c, q, FOUND_BY)) continue;
    // After every kept contact at least as strong: equal strengths stay in the given order.
    let at = top.length;
    while (at > 0 && top[at - 1]!.strength < c.strength) at--;
    top.splice(at, 0, c);
    if (top.length > limit) top.pop();
  }
  return top;
}
