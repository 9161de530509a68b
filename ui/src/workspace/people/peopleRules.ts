// The people list's rules apart from drawing it: which rows a search shows, in which order, and
// how the header check box works on the selection.
import type { Contact } from "../../data/records";
import type { Translate } from "../../i18n";
import { byStrength } from "../contactOrder";
import { contactMatches, queryOf } from "../textSearch";

// The strength order of a contact list, made once per list: every keystroke then only filters it,
// and filtering an ordered list keeps its order. An edit that replaces records without moving them
// or changing a strength (tagging, even a thousand at once) reuses the last list's order.
const ordered = new WeakMap<readonly Contact[], readonly Contact[]>();
let last: { contacts: readonly Contact[]; order: Int32Array } | null = null;

function sameOrder(a: readonly Contact[], b: readonly Contact[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i]!.id !== b[i]!.id || a[i]!.strength !== b[i]!.strength) return false;
  return true;
}

function strongestFirst(contacts: readonly Contact[]): readonly Contact[] {
  let sorted = ordered.get(contacts);
  if (sorted) return sorted;
  let order: Int32Array;
  if (last && sameOrder(last.contacts, contacts)) {
    order = last.order;
  } else {
    const at = new Map(contacts.map((c, i) => [c, i]));
    order = Int32Array.from(byStrength(contacts), (c) => at.get(c)!);
  }
  sorted = Array.from(order, (i) => contacts[i]!);
  ordered.set(contacts, sorted);
  last = { contacts, order };
  return sorted;
}

/** The rows a search shows: matching contacts, strongest first, ties in the given order. */
export function shownRows(contacts: readonly Contact[], search: string): readonly Contact[] {
  const q = queryOf(search);
  const sorted = strongestFirst(contacts);
  return q.folded === "" ? sorted : sorted.filter((c) => contactMatches(c, q));
}

/** The line under the title: "共 N 位联系人" when every contact is shown, else "M / N 位". */
export function countLine(shown: number, all: number, t: Translate): string {
  return shown === all ? t("people.count.all", { n: all }) : t("people.count.some", { m: shown, n: all });
}

/** The role and company column: the non-empty ones joined by " · ", or "—". */
export function roleAndCompany(c: Pick<Contact, "role" | "company">): string {
  return [c.role, c.company].filter((v) => v).join(" · ") || "—";
}

/** How far the strength bar is filled, in percent: at least a sliver, so 0 still shows. */
export function strengthFill(strength: number): number {
  return Math.max(4, strength);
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
