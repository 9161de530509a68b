// When two contacts look like the same person: the same e-mail, the same phone number once its
// formatting is gone, or the same name at the same company. Pure, so the people view's list of
// possible duplicates and the import preview apply one rule.
//
// Every rule asks for the whole value to agree: an import merges a look-alike by default, so a
// pair found wrongly costs more than one missed. Hence "+1 555 010 2030" and "555 010 2030" do
// not meet (the second could be in any country), nor do two numbers that only end alike.

/** The fields the rule reads; contacts, import rows and backup rows all have them. */
export interface Matchable {
  name?: string | null;
  company?: string | null;
  email?: string | null;
  phone?: string | null;
}

export type DuplicateReason = "email" | "phone" | "name";

export type DuplicateKey = [key: string, reason: DuplicateReason];

export interface DuplicatePair<C> {
  a: C;
  b: C;
  reason: DuplicateReason;
}

// Fewer digits than this are an extension or a typo, not a number that names one person.
const MIN_PHONE_DIGITS = 5;

/**
 * The digits of a phone number, with "+" kept for an international one ("00" counts as "+") and
 * without spacing, brackets, dashes, a "(0)" after the country code or an extension after
 * "x"/"ext"/";". Null when too short to name anyone.
 */
export function normalisePhone(phone: string | null | undefined): string | null {
  if (!phone) return null;
  const main = phone
    .normalize("NFKC")
    .split(/x|ext|;|,/i)[0]!
    .trim();
  const international = main.startsWith("+") || main.startsWith("00");
  let digits = main.replace(/\(0\)/g, "").replace(/\D/g, "");
  if (main.startsWith("00")) digits = digits.slice(2);
  if (digits.length < MIN_PHONE_DIGITS) return null;
  return international ? `+${digits}` : digits;
}

/** Case, width and runs of spaces do not tell two texts apart. */
function folded(text: string | null | undefined): string {
  return (text ?? "").normalize("NFKC").trim().replace(/\s+/g, " ").toLowerCase();
}

/** The keys under which a contact meets its possible duplicates, each with the rule it stands for. */
export function duplicateKeys(contact: Matchable): DuplicateKey[] {
  const keys: DuplicateKey[] = [];
  const email = folded(contact.email);
  if (email.includes("@")) keys.push([`email:${email}`, "email"]);
  const phone = normalisePhone(contact.phone);
  if (phone) keys.push([`phone:${phone}`, "phone"]);
  const name = folded(contact.name);
  const company = folded(contact.company);
  if (name && company) keys.push([`name:${name}\u0000${company}`, "name"]);
  return keys;
}

export type KeysOf<C> = (contact: C) => DuplicateKey[];

/**
 * `duplicateKeys` remembered per contact object: a list whose contacts are mostly the same objects
 * as last time (an edit replaces one) is matched again without folding every text again.
 */
export function cachedKeys<C extends Matchable>(): KeysOf<C> {
  const cache = new WeakMap<C, DuplicateKey[]>();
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
 * Every pair of one list that shares a key, once, under the first rule that joined them. Within a
 * group the earliest entry pairs with each of the others, so a group of n gives n − 1 pairs.
 */
export function findDuplicates<C extends Matchable>(
  list: readonly C[],
  keysOf: KeysOf<C> = duplicateKeys,
): DuplicatePair<C>[] {
  const groups = new Map<string, { reason: DuplicateReason; members: C[] }>();
  for (const c of list) {
    for (const [key, reason] of keysOf(c)) {
      const group = groups.get(key);
      if (group) group.members.push(c);
      else groups.set(key, { reason, members: [c] });
    }
  }
  const paired = new Map<C, Set<C>>();
  const pairs: DuplicatePair<C>[] = [];
  for (const { reason, members } of groups.values()) {
    const [first, ...rest] = members;
    if (!first) continue;
    let mates = paired.get(first);
    if (!mates) paired.set(first, (mates = new Set()));
    for (const other of rest) {
      if (other === first || mates.has(other) || paired.get(other)?.has(first)) continue;
      mates.add(other);
      pairs.push({ a: first, b: other, reason });
    }
  }
  return pairs;
}

/** Adds `existing` to `index`: the first entry under each key keeps it. */
export function indexByKey<B extends Matchable>(
  index: Map<string, B>,
  existing: readonly B[],
  keysOf: KeysOf<B> = duplicateKeys,
): Map<string, B> {
  for (const b of existing) {
    for (const [key] of keysOf(b)) if (!index.has(key)) index.set(key, b);
  }
  return index;
}

/** For each of `items`, the entry of `index` under its first key found there, or null. */
export function matchesIn<A extends Matchable, B>(
  items: readonly A[],
  index: ReadonlyMap<string, B>,
  keysOf: KeysOf<A> = duplicateKeys,
): (B | null)[] {
  return items.map((a) => {
    for (const [key] of keysOf(a)) {
      const match = index.get(key);
      if (match) return match;
    }
    return null;
  });
}

/**
 * For each of `items`, the first entry of `existing` it looks like (by the order of its keys, then
 * of `existing`), or null. Items are not matched against each other.
 */
export function firstMatches<A extends Matchable, B extends Matchable>(
  items: readonly A[],
  existing: readonly B[],
  keysOf: KeysOf<A | B> = duplicateKeys,
): (B | null)[] {
  return matchesIn(items, indexByKey(new Map<string, B>(), existing, keysOf), keysOf);
}
