// The people list's rules apart from drawing it: which rows a search shows, in which order, and
// how the header check box works on the selection.
import type { Contact } from "../../data/records";

const SEARCHED = ["name", "role", "company", "industry", "city", "resource_tags"] as const;

// A contact's searched text, made once per record: the list is searched at every keystroke, and
// records are replaced, never changed in place, when they change.
const haystacks = new WeakMap<Contact, string>();

function haystack(c: Contact): string {
  let text = haystacks.get(c);
  if (text === undefined) {
    text = SEARCHED.map((f) => c[f])
      .filter((v): v is string => typeof v === "string" && v !== "")
      .join(" ")
      .toLowerCase();
    haystacks.set(c, text);
  }
  return text;
}

/** The rows a search shows: matching contacts, strongest first, ties in the given order. */
export function shownRows(contacts: readonly Contact[], search: string): Contact[] {
  const q = search.trim().toLowerCase();
  const candidates = q === "" ? [...contacts] : contacts.filter((c) => haystack(c).includes(q));
  // Array.prototype.sort is stable, so equal strengths keep the workspace's order.
  return candidates.sort((a, b) => b.strength - a.strength);
}

/** Ticked when at least one row is shown and every shown row is selected. */
export function headerChecked(shown: readonly Contact[], selection: ReadonlySet<string>): boolean {
  return shown.length > 0 && shown.every((c) => selection.has(c.id));
}

/** Clicking the header box: ticked empties the whole selection, else it becomes exactly the shown rows. */
export function clickHeader(shown: readonly Contact[], selection: ReadonlySet<string>): Set<string> {
  return headerChecked(shown, selection) ? new Set() : new Set(shown.map((c) => c.id));
}

/** Clicking a row's box adds or removes that contact, keeping the order of insertion. */
export function clickRow(selection: ReadonlySet<string>, id: string): Set<string> {
  const next = new Set(selection);
  if (next.has(id)) next.delete(id);
  else next.add(id);
  return next;
}
