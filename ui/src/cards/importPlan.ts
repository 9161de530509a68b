// From rows read out of a file to what the import will write: which rows look like people already
// in Kithra, what each choice means, and the writes cut into batches.
import { newContactRecord, type Contact, type ContactPatch } from "../data/records";
import { cachedKeys, indexByKey, matchesIn, type Matchable } from "./matching";
import { IMPORT_FIELDS, type ImportRow, type Skipped } from "./importRow";

export type DuplicateChoice = "skip" | "merge" | "add";

export interface ImportPreview {
  /** Rows with a name, in file order. */
  rows: ImportRow[];
  /** Per row, the existing contact it looks like, or null. */
  matches: (Contact | null)[];
  duplicates: number;
  /** What the file held that will not be imported, in file order: what reading left out, and rows without a name. */
  skipped: Skipped[];
}

// The contacts already here are the same objects from one preview to the next (an edit replaces
// one), so their matching keys are worked out once, not again for every file.
const keysOf = cachedKeys<Matchable>();

/** Waits for the next turn of the page's event loop, so that it can draw and answer in between. */
export const nextTurn = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

// Contacts matched between two looks at the clock.
const CHUNK = 250;

/**
 * What importing `all` would do next to `existing`. Matching a large file against a large address
 * book takes a while: once `budget` ms of work have gone by, `pause` is awaited, so a page can pass
 * `nextTurn` and go on drawing and answering in between.
 */
export async function previewImportInSlices(
  all: readonly ImportRow[],
  existing: readonly Contact[],
  leftOut: readonly Skipped[] = [],
  pause: () => Promise<void> = nextTurn,
  budget = 10,
): Promise<ImportPreview> {
  let since = performance.now();
  let first = true;
  const turn = async () => {
    if (!first && performance.now() - since >= budget) {
      await pause();
      since = performance.now();
    }
    first = false;
  };
  const index = new Map<string, Contact>();
  for (let i = 0; i < existing.length; i += CHUNK) {
    await turn();
    indexByKey(index, existing.slice(i, i + CHUNK), keysOf);
  }
  const rows = all.filter((r) => r.name !== null);
  const matches: (Contact | null)[] = [];
  for (let i = 0; i < rows.length; i += CHUNK) {
    await turn();
    matches.push(...matchesIn(rows.slice(i, i + CHUNK), index, keysOf));
  }
  return previewOf(all, rows, matches, leftOut);
}

export function previewImport(
  all: readonly ImportRow[],
  existing: readonly Contact[],
  leftOut: readonly Skipped[] = [],
): ImportPreview {
  const rows = all.filter((r) => r.name !== null);
  const index = indexByKey(new Map<string, Contact>(), existing, keysOf);
  return previewOf(all, rows, matchesIn(rows, index, keysOf), leftOut);
}

function previewOf(
  all: readonly ImportRow[],
  rows: ImportRow[],
  matches: (Contact | null)[],
  leftOut: readonly Skipped[],
): ImportPreview {
  const duplicates = matches.filter((m) => m !== null).length;
  const unnamed = all
    .filter((r) => r.name === null)
    .map((r): Skipped => ({ line: r.line, reason: "noname", text: "" }));
  const skipped = [...leftOut, ...unnamed].sort((a, b) => a.line - b.line);
  return { rows, matches, duplicates, skipped };
}

export interface ContactMerge {
  id: string;
  patch: ContactPatch;
}

export interface ImportWrites {
  creates: Contact[];
  merges: ContactMerge[];
  skipped: number;
}

/** A merge fills only the fields the existing contact leaves empty; nothing it has is replaced. */
export function mergePatch(existing: Contact, row: ImportRow): ContactPatch {
  const patch: ContactPatch = {};
  for (const field of IMPORT_FIELDS) {
    const incoming = row[field];
    const current = existing[field];
    if (incoming !== null && (current === null || current.trim() === "")) patch[field] = incoming;
  }
  return patch;
}

/** New contacts start as the new-contact dialog's do: strength 50, no interactions, empty text for role, company and phone. */
export function importedContact(row: ImportRow, id: string, userId: string): Contact {
  return newContactRecord({
    id,
    user_id: userId,
    name: row.name ?? "",
    company: row.company ?? "",
    role: row.role ?? "",
    phone: row.phone ?? "",
    email: row.email,
    city: row.city,
    birthday: row.birthday,
    notes: row.notes,
  });
}

/** `choices[i]` decides row i when it looks like someone; rows that look like no one are added. */
export function planWrites(
  preview: ImportPreview,
  choices: readonly DuplicateChoice[],
  userId: string,
  newId: () => string,
): ImportWrites {
  const writes: ImportWrites = { creates: [], merges: [], skipped: 0 };
  const mergedInto = new Map<string, ContactMerge>();
  preview.rows.forEach((row, i) => {
    const match = preview.matches[i] ?? null;
    const choice = match ? (choices[i] ?? "merge") : "add";
    if (choice === "skip" || !match) {
      if (choice === "skip") writes.skipped++;
      else writes.creates.push(importedContact(row, newId(), userId));
      return;
    }
    if (choice === "add") {
      writes.creates.push(importedContact(row, newId(), userId));
      return;
    }
    // Two rows merging into one contact: the first to fill a field keeps it.
    const earlier = mergedInto.get(match.id);
    const base = earlier ? { ...match, ...earlier.patch } : match;
    const patch = mergePatch(base, row);
    if (earlier) Object.assign(earlier.patch, patch);
    else {
      const merge = { id: match.id, patch };
      mergedInto.set(match.id, merge);
      writes.merges.push(merge);
    }
  });
  return writes;
}

export function inBatches<T>(items: readonly T[], size: number): T[][] {
  const out: T[][] = [];
  for (let i = 0; i < items.length; i += size) out.push(items.slice(i, i + size));
  return out;
}
