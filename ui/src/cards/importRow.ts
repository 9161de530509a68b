// What an import reads from a file: only the fields Kithra keeps for a person, as text.

export const IMPORT_FIELDS = ["name", "company", "role", "phone", "email", "city", "birthday", "notes"] as const;
export type ImportField = (typeof IMPORT_FIELDS)[number];

/** One person from a file; empty fields are null. `line` is where the person starts in the file. */
export type ImportRow = Record<ImportField, string | null> & { line: number };

/**
 * Why a whole file cannot be read: `novcard` no card in a vCard file, `empty` nothing in it,
 * `notbackup` a JSON file that is no backup, `newer` a backup of a later version.
 */
export type FailReason = "novcard" | "empty" | "notbackup" | "newer";

/**
 * Why a file cannot be read: the line (1-based) and what is wrong there, in the parser's words;
 * `reason` where the user is told in their own language instead, with `value` for its text.
 */
export interface ParseFailure {
  line: number;
  detail: string;
  reason?: FailReason;
  value?: string;
}

/**
 * Why a card, a row or a line of a file was left out while the rest was read:
 * `line` a card holding a line that is no property (the card is left out), `end` a card never
 * closed by END:VCARD, `outside` text between cards, `fields` a CSV row with more cells than its
 * header, `quote` a CSV row whose quote never closes, `noname` nothing to call the person by.
 */
export type SkipReason = "line" | "end" | "outside" | "fields" | "quote" | "noname";

export interface Skipped {
  /** The file line (1-based) of the fault, or where the person starts. */
  line: number;
  reason: SkipReason;
  /** The start of the faulty text, or for `fields` the cell counts ("5/3"); "" when nothing helps. */
  text: string;
}

export type ParseResult = { ok: true; rows: ImportRow[]; skipped: Skipped[] } | { ok: false; error: ParseFailure };

/** At most `max` characters of a faulty line, to show beside its reason. */
export function excerpt(text: string, max = 40): string {
  const t = text.replace(/\s+/g, " ").trim();
  return t.length > max ? t.slice(0, max - 1) + "…" : t;
}

export function emptyRow(line: number): ImportRow {
  return {
    line,
    name: null,
    company: null,
    role: null,
    phone: null,
    email: null,
    city: null,
    birthday: null,
    notes: null,
  };
}

/** Trimmed text, or null when nothing is left. */
export function cleanText(value: unknown): string | null {
  if (typeof value !== "string") return null;
  const t = value.trim();
  return t ? t : null;
}

/** Rows without a name or anything else to call them by are not people. */
export function isPerson(row: ImportRow): boolean {
  return IMPORT_FIELDS.some((f) => row[f] !== null);
}
