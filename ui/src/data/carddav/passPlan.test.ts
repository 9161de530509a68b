import { describe, expect, test } from "vitest";

import { newContactRecord, type Contact } from "../records";
import { NO_FIELDS, newCard, readCard, type CardFields } from "./cardText";
import type { RemoteCard } from "./davClient";
import type { CardLink } from "./linkStore";
import { mustAsk, planPass, withoutDeletions, type PassPlan } from "./passPlan";

const BOOK = "https://dav.example.com/u/book/";
const NOW = new Date("2026-05-01T00:00:00Z");
const person = (over: Partial<Contact> = {}): Contact =>
  newContactRecord({ id: "c1", user_id: "u", name: "Ann Lee", company: "", role: "", phone: "+1 555 0101", ...over });
const cardOf = (f: Partial<CardFields>, rev = "2026-04-01T00:00:00Z") =>
  newCard({ ...NO_FIELDS, name: "Ann Lee", phone: "+1 555 0101", ...f }, "c1", "3.0", new Date(rev));
const LINK: CardLink = { contactId: "c1", href: `${BOOK}c1.vcf`, etag: '"1"', card: cardOf({}) };
const remote = (f: Partial<CardFields>, rev?: string): RemoteCard => ({
  url: LINK.href,
  etag: '"2"',
  text: cardOf(f, rev),
});

interface Case {
  links?: CardLink[];
  contacts?: Contact[];
  changed?: RemoteCard[];
  deleted?: string[];
}

function plan(c: Case): PassPlan {
  let n = 0;
  return planPass({
    userId: "u",
    book: BOOK,
    version: "3.0",
    links: c.links ?? [LINK],
    contacts: c.contacts ?? [person({ updated_at: "2026-04-15T00:00:00Z" })],
    changed: c.changed ?? [],
    deleted: c.deleted ?? [],
    now: NOW,
    newId: () => `new${++n}`,
    label: (f) => f,
  });
}

/** Which lists of the plan hold something, as a short summary. */
const summary = (p: PassPlan) =>
  Object.entries(p)
    .filter(([, v]) => (Array.isArray(v) ? v.length > 0 : v > 0))
    .map(([k, v]) => `${k}:${Array.isArray(v) ? v.length : v}`)
    .join(" ");

describe("what a pass plans", () => {
  test.each<[string, Case, string]>([
    ["nothing changed", {}, ""],
    ["an edit here goes there over the card's ETag", { contacts: [person({ phone: "+1 555 0999" })] }, "pushes:1"],
    ["an edit there comes here", { changed: [remote({ phone: "+1 555 0888" })] }, "updates:1 relinks:1"],
    [
      "our own write echoed back changes nothing here",
      { contacts: [person({ phone: "+1 555 0888" })], changed: [remote({ phone: "+1 555 0888" })] },
      "relinks:1",
    ],
    [
      "both edited different fields: merged, then written there",
      { contacts: [person({ email: "a@x" })], changed: [remote({ phone: "+1 555 0888" })] },
      "updates:1 pushes:1",
    ],
    [
      "both edited one field: a conflict",
      {
        contacts: [person({ phone: "+1 555 0999", updated_at: "2026-04-20T00:00:00Z" })],
        changed: [remote({ phone: "+1 555 0888" })],
      },
      "updates:1 pushes:1 conflicts:1",
    ],
    ["deleted there: deleted here", { deleted: [LINK.href] }, "localDeletes:1 unlinks:1"],
    [
      "deleted there but edited here: written there again",
      { deleted: [LINK.href], contacts: [person({ phone: "+1 555 0999" })] },
      "unlinks:1 pushes:1",
    ],
    ["deleted here: deleted there", { contacts: [] }, "remoteDeletes:1"],
    [
      "deleted here but edited there: back here",
      { contacts: [], changed: [remote({ phone: "+1 555 0888" })] },
      "creates:1 unlinks:1",
    ],
    ["a new card there: a new contact here", { links: [], contacts: [], changed: [remote({})] }, "creates:1"],
    ["a new contact here: a new card there", { links: [], contacts: [person({ id: "c9" })] }, "pushes:1"],
    ["the demo contacts stay here", { links: [], contacts: [person({ id: "c9", is_demo: 1 })] }, ""],
    [
      "a card that cannot be read is named and left alone",
      {
        changed: [{ ...remote({}), text: "BEGIN:VCARD\r\nFN:x\r\ngarbage\r\nEND:VCARD\r\n" }],
        contacts: [person({ phone: "9" })],
      },
      "skipped:1",
    ],
  ])("%s", (_, c, expected) => expect(summary(plan(c))).toBe(expected));

  test("the newer side of a conflict wins by the card's REV; the other value goes to the notes", () => {
    const here = person({ phone: "+1 555 0999", updated_at: "2026-04-20T00:00:00Z" });
    const older = plan({ contacts: [here], changed: [remote({ phone: "+1 555 0888" }, "2026-04-10T00:00:00Z")] });
    expect(older.updates[0]!.patch).toEqual({ notes: "phone: +1 555 0888" });
    expect(readCard(older.pushes[0]!.card)).toMatchObject({ phone: "+1 555 0999", notes: "phone: +1 555 0888" });
    const newer = plan({ contacts: [here], changed: [remote({ phone: "+1 555 0888" }, "2026-04-25T00:00:00Z")] });
    expect(newer.updates[0]!.patch).toEqual({ phone: "+1 555 0888", notes: "phone: +1 555 0999" });
  });

  test("an edit written there rewrites the card it was linked with", () => {
    const p = plan({ contacts: [person({ company: "Globex" })] });
    expect(p.pushes[0]).toMatchObject({ href: LINK.href, etag: '"1"' });
    expect(readCard(p.pushes[0]!.card)).toMatchObject({ company: "Globex", phone: "+1 555 0101" });
  });

  test.each([
    [1, 10, false],
    [2, 10, true],
    [1, 9, true],
    [10, 100, false],
    [11, 100, true],
  ])("%i deletions of %i linked: asks %s", (deletions, linked, asks) => {
    const p = plan({ contacts: [] });
    const many = { ...p, remoteDeletes: Array<CardLink>(deletions).fill(LINK) };
    expect(mustAsk(many, linked)).toBe(asks);
  });

  test("without its deletions a plan keeps the links of contacts it would have deleted", () => {
    const p = withoutDeletions(plan({ deleted: [LINK.href] }));
    expect(summary(p)).toBe("");
  });
});
