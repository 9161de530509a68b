// Which contacts the graph draws: the strongest first, one page at a time, or every contact of the
// filter tag.
import type { Contact } from "../../data/records";
import { byStrength, strongestMatches } from "../contactOrder";

export { byStrength };

export const BATCH_SIZES = [50, 100, 150, 200, 300] as const;

export interface DrawnSettings {
  batch: number;
  pageStart: number;
  filter: string | null;
}

export interface Drawn {
  contacts: Contact[];
  /** Every contact, not only the drawn ones. */
  total: number;
  paging: boolean;
  /** The page start actually used. */
  start: number;
  /** One past the last drawn position of the page: what the range shows as its end. */
  lastShown: number;
}

export function drawnContacts(sorted: readonly Contact[], { batch, pageStart, filter }: DrawnSettings): Drawn {
  const total = sorted.length;
  const paging = total > batch;
  const start = paging ? Math.min(pageStart, Math.max(0, total - 1)) : 0;
  const lastShown = Math.min(start + batch, total);
  let contacts: Contact[];
  if (filter !== null) contacts = sorted.filter((c) => c.category_id === filter);
  else if (paging) contacts = sorted.slice(start, start + batch);
  else contacts = sorted.slice();
  return { contacts, total, paging, start, lastShown };
}

/** "‹": back one batch, or from the first page round to the last. */
export function previousPage(pageStart: number, total: number, batch: number): number {
  if (pageStart === 0) return Math.floor((total - 1) / batch) * batch;
  return Math.max(0, pageStart - batch);
}

/** "›": on one batch, or back to the first page past the end. */
export function nextPage(pageStart: number, total: number, batch: number): number {
  const next = pageStart + batch;
  return next >= total ? 0 : next;
}

/** The search box's matches among all contacts: name or company, strongest first, six at most. */
export function searchMatches(contacts: readonly Contact[], text: string): Contact[] {
  return strongestMatches(contacts, text, 6);
}
