// When two contacts look like the same person: the same e-mail, the same phone number once
// written the same way, or the same name at the same company. Pure, so the import preview and
// the duplicates list apply one rule.

/** The fields the rule reads; contacts, import rows and backup rows all have them. */
export interface Matchable {
  name?: string | null;
  company?: string | null;
  email?: string | null;
  phone?: string | null;
}

export type DuplicateReason = "email" | "phone" | "name";

export interface DuplicatePair<A, B> {
  /** From the first list (the one being checked). */
  first: A;
  /** From the second list, or an earlier entry of the same list. */
  second: B;
  reasons: DuplicateReason[];
}

// Numbers are compared by their last digits, so "+86 138 0013 8000", "0086 138…" and the
// national "138 0013 8000" meet; shorter numbers must match whole.
const PHONE_TAIL = 9;
const PHONE_MIN = 5;

/**
 * The digits of a phone number, without the international prefix ("+" or "00") and without
 * spacing, brackets, dashes or an extension after "x"/";ext=". Empty when too short to compare.
 */
export function normalisePhone(phone: string | null | undefined): string {
  if (!phone) return "";
  const main = phone
    .normalize("NFKC")
    .split(/x|ext|;|,/i)[0]!
    .trim();
  let digits = main.replace(/\D/g, "");
  if (!main.startsWith("+") && digits.startsWith("00")) digits = digits.slice(2);
  return digits.length >= PHONE_MIN ? digits : "";
}

function plainText(text: string | null | undefined): string {
  return (text ?? "").normalize("NFKC").trim().replace(/\s+/g, " ").toLowerCase();
}

/** The keys under which a contact can meet another; two contacts sharing any key match. */
export function duplicateKeys(c: Matchable): string[] {
  const keys: string[] = [];
  const email = plainText(c.email);
  if (email.includes("@")) keys.push(`email:${email}`);
  const phone = normalisePhone(c.phone);
  if (phone) keys.push(`phone:${phone.slice(-PHONE_TAIL)}`);
  const name = plainText(c.name);
  const company = plainText(c.company);
  if (name && company) keys.push(`name:${name}\u0000${company}`);
  return keys;
}

function reasonOf(key: string): DuplicateReason {
  return key.slice(0, key.indexOf(":")) as DuplicateReason;
}

class KeyIndex<T> {
  private readonly byKey = new Map<string, T[]>();
  add(item: T, keys: string[]): void {
    for (const k of keys) {
      const list = this.byKey.get(k);
      if (list) list.push(item);
      else this.byKey.set(k, [item]);
    }
  }
  /** Everything sharing a key with `keys`, each once, with the reasons in the keys' order. */
  matches(keys: string[]): Map<T, DuplicateReason[]> {
    const found = new Map<T, DuplicateReason[]>();
    for (const k of keys) {
      for (const other of this.byKey.get(k) ?? []) {
        const reasons = found.get(other);
        const reason = reasonOf(k);
        if (!reasons) found.set(other, [reason]);
        else if (!reasons.includes(reason)) reasons.push(reason);
      }
    }
    return found;
  }
}

/**
 * Pairs that look like the same person. With `existing`, each entry of `items` against it (in
 * the order of `items`, then of `existing`); without it, entries of `items` against earlier ones
 * of the same list, so every pair is reported once.
 */
export function findDuplicates<A extends Matchable, B extends Matchable = A>(
  items: readonly A[],
  existing?: readonly B[],
): DuplicatePair<A, A | B>[] {
  const index = new KeyIndex<A | B>();
  if (existing) for (const b of existing) index.add(b, duplicateKeys(b));
  const pairs: DuplicatePair<A, A | B>[] = [];
  for (const a of items) {
    const keys = duplicateKeys(a);
    for (const [second, reasons] of index.matches(keys)) {
      if (second !== a) pairs.push({ first: a, second, reasons });
    }
    if (!existing) index.add(a, keys);
  }
  return pairs;
}
