// The insights view's figures, worked out from the contacts alone.
import type { Contact } from "../../data/records";
import type { MessageKey } from "../../i18n";
import { daysSince } from "../../ui/daysSince";

export interface Band {
  /** Its name in the catalogue. */
  name: MessageKey;
  color: string;
  count: number;
}

export interface Figures {
  total: number;
  strong: number;
  average: number;
  quiet: number;
  bands: Band[];
  /** At most 8, largest first; `share` is the count over the largest count; null names "未知". */
  industries: { name: string | null; count: number; share: number }[];
  /** At most 6 contacts quiet for 60 days or more with strength 50 or more, quietest first. */
  reconnect: { contact: Contact; days: number }[];
}

export function insightFigures(contacts: readonly Contact[], now: number = Date.now()): Figures {
  const days = contacts.map((c) => daysSince(c.last_contact_at, now));
  const total = contacts.length;
  const sum = contacts.reduce((n, c) => n + c.strength, 0);
  const band = (name: MessageKey, color: string, test: (s: number) => boolean): Band => ({
    name,
    color,
    count: contacts.filter((c) => test(c.strength)).length,
  });

  // Insertion order of a Map keeps first occurrence, and the sort below is stable.
  const perIndustry = new Map<string | null, number>();
  for (const c of contacts) {
    const name = c.industry || null;
    perIndustry.set(name, (perIndustry.get(name) ?? 0) + 1);
  }
  const ranked = [...perIndustry].sort((a, b) => b[1] - a[1]).slice(0, 8);
  const largest = ranked[0]?.[1] ?? 1;

  return {
    total,
    strong: contacts.filter((c) => c.strength >= 70).length,
    average: total === 0 ? 0 : Math.floor(sum / total + 0.5),
    quiet: days.filter((d) => d >= 90).length,
    bands: [
      band("insights.band.core", "#e0504f", (s) => s >= 75),
      band("insights.band.mid", "#d48a20", (s) => s >= 50 && s < 75),
      band("insights.band.weak", "#4aa3df", (s) => s < 50),
    ],
    industries: ranked.map(([name, count]) => ({ name, count, share: count / largest })),
    reconnect: contacts
      .map((contact, i) => ({ contact, days: days[i]! }))
      .filter(({ contact, days: d }) => d >= 60 && contact.strength >= 50)
      .sort((a, b) => b.days - a.days)
      .slice(0, 6),
  };
}
