import { describe, expect, test } from "vitest";

import { newContactRecord, type Contact, type ReminderSetting } from "../../data/records";
import { dueContacts, dueEntry, notYetNotified, rememberNotified } from "./dueRules";

const NOW = Date.parse("2026-06-30T12:00:00.000Z");
const daysAgo = (n: number) => new Date(NOW - n * 86_400_000).toISOString();

const contact = (id: string, fields: Partial<Contact>): Contact =>
  newContactRecord({ id, user_id: "u", name: id, created_at: daysAgo(100), ...fields });
const every = (frequency_days: number, enabled = 1): ReminderSetting => ({ frequency_days, enabled });

describe("when a contact is due", () => {
  test.each<[string, Partial<Contact>, ReminderSetting | undefined, number | null]>([
    ["last contact exactly the frequency ago", { last_contact_at: daysAgo(14) }, every(14), 14],
    ["last contact one day short", { last_contact_at: daysAgo(13) }, every(14), null],
    ["well past", { last_contact_at: daysAgo(40) }, every(30), 40],
    ["never contacted: counted from when it was added", { created_at: daysAgo(7) }, every(7), 7],
    ["never contacted, added recently", { created_at: daysAgo(2) }, every(7), null],
    ["reminder off", { last_contact_at: daysAgo(40) }, every(30, 0), null],
    ["no reminder", { last_contact_at: daysAgo(400) }, undefined, null],
    ["a frequency of zero never fires", { last_contact_at: daysAgo(1) }, every(0), null],
    ["an unreadable time is never due", { last_contact_at: "not a time" }, every(1), null],
  ])("%s", (_, fields, reminder, days) => {
    expect(dueEntry(contact("c", fields), reminder, NOW)?.days ?? null).toBe(days);
  });

  test("the longest overdue comes first", () => {
    const list = [
      contact("a", { last_contact_at: daysAgo(20) }),
      contact("b", { last_contact_at: daysAgo(100) }),
      contact("c", { last_contact_at: daysAgo(35) }),
    ];
    const due = dueContacts(list, { a: every(14), b: every(90), c: every(7) }, NOW);
    expect(due.map((d) => d.contact.id)).toEqual(["c", "b", "a"]);
  });
});

describe("at most once per contact per due period", () => {
  const reminders = { a: every(14), b: every(14) };
  const before = [contact("a", { last_contact_at: daysAgo(20) }), contact("b", { last_contact_at: daysAgo(30) })];

  test("a notified contact is not notified again in the same period", () => {
    const due = dueContacts(before, reminders, NOW);
    const notified = rememberNotified({}, due, due);
    expect(notYetNotified(dueContacts(before, reminders, NOW + 3 * 3_600_000), notified)).toEqual([]);
  });

  test("logging a contact starts a new period, which is notified when it falls due", () => {
    const due = dueContacts(before, reminders, NOW);
    const notified = rememberNotified({}, due, due);
    const logged = [contact("a", { last_contact_at: daysAgo(0) }), ...before.slice(1)];
    const later = NOW + 15 * 86_400_000;
    const again = notYetNotified(dueContacts(logged, reminders, later), notified);
    expect(again.map((d) => d.contact.id)).toEqual(["a"]);
  });

  test("changing the frequency starts a new period", () => {
    const due = dueContacts(before, reminders, NOW);
    const notified = rememberNotified({}, due, due);
    const changed = notYetNotified(dueContacts(before, { ...reminders, b: every(21) }, NOW), notified);
    expect(changed.map((d) => d.contact.id)).toEqual(["b"]);
  });

  test("contacts no longer due are forgotten", () => {
    const due = dueContacts(before, reminders, NOW);
    const notified = rememberNotified({}, due, due);
    const nowDue = dueContacts(before, { a: every(14) }, NOW);
    expect(Object.keys(rememberNotified(notified, nowDue, []))).toEqual(["a"]);
  });
});
