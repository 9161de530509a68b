// Which contacts look like the same person: the same e-mail, the same phone number once its
// formatting is gone, or the same name at the same company. Pure; used by the people view's
// list of possible duplicates.
import type { Contact } from "../../data/records";

export type DuplicateReason = "email" | "phone" | "name";

export interface DuplicatePair {
  a: Contact;
  b: Contact;
  reason: DuplicateReason;
}

type Matchable = Pick<Contact, "id" | "name" | "company" | "phone" | "email">;

// Fewer digits than this are an extension or a typo, not a number that names one person.
const MIN_PHONE_DIGITS = 5;

/** Digits only, with "+" kept for an international number ("00" counts as "+"); null when too short. */
export function normalisePhone(phone: string | null | undefined): string | null {
  if (!phone) return null;
  const trimmed = phone.trim();
  const international = trimmed.startsWith("+") || trimmed.startsWith("00");
  let digits = trimmed.replace(/\D/g, "");
  if (trimmed.startsWith("00")) digits = digits.slice(2);
  if (digits.length < MIN_PHONE_DIGITS) return null;
  return international ? `+${digits}` : digits;
}

/** Case, width and runs of spaces do not tell two texts apart. */
function folded(text: string | null | undefined): string {
  return (text ?? "").normalize("NFKC").trim().replace(/\s+/g, " ").toLowerCase();
}

/** The keys under which a contact meets its possible duplicates, each with the rule it stands for. */
export function duplicateKeys(contact: Matchable): [key: string, reason: DuplicateReason][] {
  const keys: [string, DuplicateReason][] = [];
  const email = folded(contact.email);
  if (email) keys.push([`email:${email}`, "email"]);
  const phone = normalisePhone(contact.phone);
  if (phone) keys.push([`phone:${phone}`, "phone"]);
  const name = folded(contact.name);
  const company = folded(contact.company);
  if (name && company) keys.push([`name:${name}\u0000${company}`, "name"]);
  return keys;
}

export type KeysOf<C> = (contact: C) => [key: string, reason: DuplicateReason][];

/**
 * `duplicateKeys` remembered per contact object: a list whose contacts are mostly the same objects
 * as last time (an edit replaces one) is matched again without folding every text again.
 */
export function cachedKeys<C extends Matchable>(): KeysOf<C> {
  const cache = new WeakMap<C, [string, DuplicateReason][]>();
  return (contact) => {
    let keys = cache.get(contact);
    if (!keys) {
      keys = duplicateKeys(contact);
      cache.set(contact, keys);
    }
    return keys;
  };
}

/**
 * Every pair of contacts that share a key, once, under the first rule that joined them. Within a
 * group the earliest contact pairs with each of the others, so a group of n gives n − 1 pairs.
 */
export function findDuplicates<C extends Matchable>(
  contacts: readonly C[],
  keysOf: KeysOf<C> = duplicateKeys,
): { a: C; b: C; reason: DuplicateReason }[] {
  const groups = new Map<string, { reason: DuplicateReason; members: C[] }>();
  for (const c of contacts) {
    for (const [key, reason] of keysOf(c)) {
      const group = groups.get(key);
      if (group) group.members.push(c);
      else groups.set(key, { reason, members: [c] });
    }
  }
  const seen = new Set<string>();
  const pairs: { a: C; b: C; reason: DuplicateReason }[] = [];
  for (const { reason, members } of groups.values()) {
    const [first, ...rest] = members;
    if (!first) continue;
    for (const other of rest) {
      const id = first.id < other.id ? `${first.id}|${other.id}` : `${other.id}|${first.id}`;
      if (seen.has(id)) continue;
      seen.add(id);
      pairs.push({ a: first, b: other, reason });
    }
  }
  return pairs;
}
