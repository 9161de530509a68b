// What one pass will do, worked out from what changed on each side since the last: a pure function
// of the links, the contacts and the server's changed cards, so every case is tested without a
// server. The pass (carddavPass.ts) then carries the plan out.
import type { ImportField } from "../../cards/importRow";
import { importedContact } from "../../cards/importPlan";
import type { Contact, ContactPatch } from "../records";
import { mergeFields } from "./cardMerge";
import {
  NO_FIELDS,
  cardRevision,
  fieldsOf,
  newCard,
  readCard,
  rewriteCard,
  sameFields,
  type CardFields,
} from "./cardText";
import type { CardVersion, RemoteCard } from "./davClient";
import type { CardLink } from "./linkStore";

export interface PlanInput {
  userId: string;
  book: string;
  version: CardVersion;
  links: readonly CardLink[];
  /** The user's contacts that are not deleted. */
  contacts: readonly Contact[];
  /** Cards changed or added on the server since the last pass. */
  changed: readonly RemoteCard[];
  /** Addresses of cards deleted on the server since the last pass. */
  deleted: readonly string[];
  now: Date;
  newId: () => string;
  label: (field: ImportField) => string;
}

/** A card to write: over the version `etag`, or new when `etag` is null. */
export interface Push {
  contactId: string;
  href: string;
  etag: string | null;
  card: string;
  /** The fields the card holds once written: what a 412 merges against. */
  fields: CardFields;
  /** What both sides held before this change, for a merge after a 412. */
  base: CardFields;
}

export interface PassPlan {
  /** Contacts new on the server, with their links. */
  creates: { contact: Contact; link: CardLink }[];
  updates: { id: string; patch: ContactPatch }[];
  /** Links that change with the local writes (the card was taken as it is). */
  relinks: CardLink[];
  /** Contacts deleted here because their cards were deleted on the server. */
  localDeletes: string[];
  /** Contacts whose links go: deleted here, or to be written as new cards. */
  unlinks: string[];
  pushes: Push[];
  remoteDeletes: CardLink[];
  conflicts: number;
  /** Cards that could not be read. */
  skipped: string[];
}

// Kithra keeps company, role and phone as empty text rather than nothing.
const EMPTY_AS_TEXT = new Set<ImportField>(["company", "role", "phone"]);

/** The patch that gives a contact these fields, naming only the fields that differ. */
export function patchTo(contact: Contact, fields: CardFields): ContactPatch {
  const patch: ContactPatch = {};
  const now = fieldsOf(contact);
  for (const f of Object.keys(fields) as ImportField[]) {
    if ((now[f] ?? null) !== (fields[f] ?? null)) patch[f] = fields[f] ?? (EMPTY_AS_TEXT.has(f) ? "" : null);
  }
  return patch;
}

/** What both sides agreed on at the last pass: stored with the link, else read from its card. */
const baseOf = (link: CardLink): CardFields => link.base ?? readCard(link.card) ?? NO_FIELDS;

const cardUrl = (book: string, id: string) => `${book}${encodeURIComponent(id)}.vcf`;

export function planPass(input: PlanInput): PassPlan {
  const { userId, book, version, now, newId } = input;
  const plan: PassPlan = {
    creates: [],
    updates: [],
    relinks: [],
    localDeletes: [],
    unlinks: [],
    pushes: [],
    remoteDeletes: [],
    conflicts: 0,
    skipped: [],
  };
  const contacts = new Map(input.contacts.map((c) => [c.id, c]));
  const byHref = new Map(input.links.map((l) => [l.href, l]));
  const touched = new Set<string>();

  const restore = (card: RemoteCard, fields: CardFields) => {
    const id = newId();
    const contact = importedContact({ ...fields, line: 0 }, id, userId);
    plan.creates.push({ contact, link: { contactId: id, href: card.url, etag: card.etag, card: card.text } });
  };

  for (const card of input.changed) {
    const remote = readCard(card.text);
    const link = byHref.get(card.url);
    if (link) touched.add(link.contactId);
    if (!remote) {
      plan.skipped.push(card.url);
      continue;
    }
    if (!link) {
      if (remote.name !== null) restore(card, remote);
      continue;
    }
    const contact = contacts.get(link.contactId);
    if (!contact) {
      // Deleted here, changed there: the change is kept, as a contact again.
      plan.unlinks.push(link.contactId);
      restore(card, remote);
      continue;
    }
    const base = baseOf(link);
    const local = fieldsOf(contact);
    if (sameFields(local, base) || sameFields(local, remote)) {
      const patch = patchTo(contact, remote);
      if (Object.keys(patch).length > 0) plan.updates.push({ id: contact.id, patch });
      plan.relinks.push({ ...link, etag: card.etag, card: card.text });
      continue;
    }
    const localNewer = Date.parse(contact.updated_at) > (cardRevision(card.text) ?? -Infinity);
    const merged = mergeFields(base, local, remote, localNewer, input.label);
    plan.conflicts += merged.conflicts.length > 0 ? 1 : 0;
    const patch = patchTo(contact, merged.fields);
    if (Object.keys(patch).length > 0) plan.updates.push({ id: contact.id, patch });
    if (sameFields(merged.fields, remote)) plan.relinks.push({ ...link, etag: card.etag, card: card.text });
    else
      plan.pushes.push({
        contactId: contact.id,
        href: card.url,
        etag: card.etag,
        card: rewriteCard(card.text, remote, merged.fields, now),
        fields: merged.fields,
        base: remote,
      });
  }

  for (const href of input.deleted) {
    const link = byHref.get(href);
    if (!link || touched.has(link.contactId)) continue;
    touched.add(link.contactId);
    const contact = contacts.get(link.contactId);
    plan.unlinks.push(link.contactId);
    if (!contact) continue;
    const base = baseOf(link);
    const local = fieldsOf(contact);
    if (sameFields(local, base)) plan.localDeletes.push(contact.id);
    else {
      // Deleted there, changed here: the card comes back with the change, as it was otherwise.
      plan.pushes.push({
        contactId: contact.id,
        href: cardUrl(book, newId()),
        etag: null,
        card: rewriteCard(link.card, base, local, now),
        fields: local,
        base: NO_FIELDS,
      });
    }
  }

  for (const link of input.links) {
    if (touched.has(link.contactId)) continue;
    const contact = contacts.get(link.contactId);
    if (!contact) {
      plan.remoteDeletes.push(link);
      continue;
    }
    const base = baseOf(link);
    const local = fieldsOf(contact);
    if (!sameFields(local, base))
      plan.pushes.push({
        contactId: contact.id,
        href: link.href,
        etag: link.etag,
        card: rewriteCard(link.card, base, local, now),
        fields: local,
        base,
      });
  }

  const linked = new Set(input.links.map((l) => l.contactId));
  for (const contact of input.contacts) {
    if (linked.has(contact.id) || contact.is_demo) continue;
    const fields = fieldsOf(contact);
    plan.pushes.push({
      contactId: contact.id,
      href: cardUrl(book, contact.id),
      etag: null,
      card: newCard(fields, contact.id, version, now),
      fields,
      base: NO_FIELDS,
    });
  }
  return plan;
}

/** The deletions a plan makes on both sides. */
export const deletionsIn = (plan: PassPlan) => plan.localDeletes.length + plan.remoteDeletes.length;

/** Whether a pass must ask before it deletes: more than a tenth of the linked contacts. */
export const mustAsk = (plan: PassPlan, linked: number) => deletionsIn(plan) * 10 > linked;

/** The plan without its deletions, for a user who said no: the links stay, so the next pass asks again. */
export function withoutDeletions(plan: PassPlan): PassPlan {
  const kept = new Set(plan.localDeletes);
  return {
    ...plan,
    localDeletes: [],
    remoteDeletes: [],
    unlinks: plan.unlinks.filter((id) => !kept.has(id)),
  };
}
