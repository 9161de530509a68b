// Who is due for a catch-up: a contact whose reminder is on, once the days since the last contact
// (or, never contacted, since it was added) reach its frequency. Pure.
import { isOn, type Contact, type Dataset, type ReminderSetting } from "../../data/records";
import { daysSince } from "../../ui/daysSince";

export interface DueContact {
  contact: Contact;
  /** Whole days since the last contact, or since it was added when never contacted. */
  days: number;
  neverContacted: boolean;
  /**
   * Names the due period: the same until the contact is logged or its frequency changes, so a
   * notification shown for it is not shown again in that period.
   */
  period: string;
}

export function dueEntry(contact: Contact, reminder: ReminderSetting | undefined, now: number): DueContact | null {
  if (!reminder || !isOn(reminder.enabled) || !(reminder.frequency_days > 0)) return null;
  const since = contact.last_contact_at ?? contact.created_at;
  const days = daysSince(since, now);
  if (days < reminder.frequency_days) return null;
  return {
    contact,
    days,
    neverContacted: !contact.last_contact_at,
    period: `${since}/${reminder.frequency_days}`,
  };
}

/** Every due contact, the longest overdue (past its frequency) first. */
export function dueContacts(contacts: readonly Contact[], reminders: Dataset["reminders"], now: number): DueContact[] {
  const due: { entry: DueContact; over: number }[] = [];
  for (const c of contacts) {
    const reminder = reminders[c.id];
    const entry = dueEntry(c, reminder, now);
    if (entry && reminder) due.push({ entry, over: entry.days - reminder.frequency_days });
  }
  due.sort((a, b) => b.over - a.over);
  return due.map((d) => d.entry);
}

/** Contact id → the due period a notification was last shown for. */
export type NotifiedPeriods = Readonly<Record<string, string>>;

/** The due contacts not yet notified in their current period. */
export function notYetNotified(due: readonly DueContact[], notified: NotifiedPeriods): DueContact[] {
  return due.filter((d) => notified[d.contact.id] !== d.period);
}

/** What is remembered after notifying `shown`: their periods, and only for contacts still due. */
export function rememberNotified(
  notified: NotifiedPeriods,
  due: readonly DueContact[],
  shown: readonly DueContact[],
): NotifiedPeriods {
  const next: Record<string, string> = {};
  // Contacts no longer due drop out, so the record never grows past the due list.
  for (const d of due) if (notified[d.contact.id] === d.period) next[d.contact.id] = d.period;
  for (const d of shown) next[d.contact.id] = d.period;
  return next;
}
