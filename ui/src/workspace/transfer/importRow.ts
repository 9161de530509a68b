// What an import reads from a file: only the fields Kithra keeps for a person, as text.

export const IMPORT_FIELDS = ["name", "company", "role", "phone", "email", "city", "birthday", "notes"] as const;
export type ImportField = (typeof IMPORT_FIELDS)[number];

/** One person from a file; empty fields are null. `line` is where the person starts in the file. */
export type ImportRow = Record<ImportField, string | null> & { line: number };

/** Why a file cannot be read: the line (1-based) and what is wrong there, in the parser's words. */
export interface ParseFailure {
  line: number;
  detail: string;
}

export type ParseResult = { ok: true; rows: ImportRow[] } | { ok: false; error: ParseFailure };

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
