// How the views order and pick contacts: strongest first, equal strengths in the order given.
import type { Contact } from "../data/records";

/** All contacts by strength, strongest first; equal strengths keep their order. */
export function byStrength(contacts: readonly Contact[]): Contact[] {
  // Array.prototype.sort is stable.
  return contacts.slice().sort((a, b) => b.strength - a.strength);
}

// Lower-cased name and company, made once per record: searched at every keystroke over the whole
// network, and records are replaced, never changed in place, when they change.
const lowered = new WeakMap<Contact, { name: string; company: string }>();

function lowerOf(c: Contact): { name: string; company: string } {
  let l = lowered.get(c);
  if (!l) {
    l = { name: (c.name ?? "").toLowerCase(), company: (c.company ?? "").toLowerCase() };
    lowered.set(c, l);
  }
  return l;
}

/**
 * The `limit` strongest contacts whose name or company contains the text (trimmed, any case);
 * none for blank text. One pass that keeps only the best few, so a one-letter search over a large
 * network never sorts it whole.
 */
export function strongestMatches(contacts: readonly Contact[], text: string, limit: number): Contact[] {
  const q = text.trim().toLowerCase();
  const top: Contact[] = [];
  if (q === "" || limit <= 0) return top;
  for (const c of contacts) {
    if (top.length === limit && c.strength <= top[limit - 1]!.strength) continue;
    const l = lowerOf(c);
    if (!l.name.includes(q) && !l.company.includes(q)) continue;
    // After every kept contact at least as strong: equal strengths stay in the given order.
    let at = top.length;
    while (at > 0 && top[at - 1]!.strength < c.strength) at--;
    top.splice(at, 0, c);
    if (top.length > limit) top.pop();
  }
  return top;
}
