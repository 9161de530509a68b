// Cards as Kithra writes them back. A linked contact keeps its card's text; a change in Kithra
// rewrites only the properties that hold the fields that changed, and every other line — photos,
// further numbers, addresses, properties of other programs — goes back to the server exactly as it
// came. The card keeps its version (3.0 or 4.0).
import { IMPORT_FIELDS, type ImportField } from "../../cards/importRow";
import { fold, part, text } from "../../cards/vcardExport";
import { byPreference, parseVcard } from "../../cards/vcardImport";
import { parseHead, splitValue, type Params } from "../../cards/vcardProperty";
import type { CardVersion } from "./davClient";

/** The fields of a person Kithra keeps, as one card holds them; empty fields are null. */
export type CardFields = Record<ImportField, string | null>;

export const NO_FIELDS: CardFields = Object.fromEntries(IMPORT_FIELDS.map((f) => [f, null])) as CardFields;

const norm = (v: string | null | undefined) => (v ?? "").trim() || null;

/** Whether two sets of fields hold the same (blank and missing alike). */
export function sameFields(a: CardFields, b: CardFields): boolean {
  return IMPORT_FIELDS.every((f) => norm(a[f]) === norm(b[f]));
}

/** The fields of a contact or any record with the same names, blanks as null. */
export function fieldsOf(record: Partial<Record<ImportField, string | null>>): CardFields {
  return Object.fromEntries(IMPORT_FIELDS.map((f) => [f, norm(record[f])])) as CardFields;
}

/** The fields of one card's text, or null when it is no single readable card. */
export function readCard(card: string): CardFields | null {
  const read = parseVcard(card);
  if (!read.ok || read.rows.length !== 1 || read.skipped.length > 0) return null;
  return fieldsOf(read.rows[0]!);
}

interface Line {
  /** The physical lines as they came, folds and all; null once the line is rewritten or new. */
  raw: string[] | null;
  head: string;
  value: string;
  name: string;
  params: Params;
  removed: boolean;
}

const colonAt = (line: string) => {
  let quoted = false;
  for (let i = 0; i < line.length; i++) {
    if (line[i] === '"') quoted = !quoted;
    else if (line[i] === ":" && !quoted) return i;
  }
  return -1;
};

function lineOf(head: string, value: string, raw: string[] | null): Line {
  const parsed = parseHead(head);
  return {
    raw,
    head,
    value,
    name: parsed?.name ?? "",
    params: parsed?.params ?? { types: [], pref: null, encoding: null, charset: null, value: null },
    removed: false,
  };
}

function linesOf(card: string): Line[] {
  const physical = card.split(/\r\n|\r|\n/);
  const out: Line[] = [];
  for (const p of physical) {
    const last = out[out.length - 1];
    if (last && (p.startsWith(" ") || p.startsWith("\t"))) {
      last.raw!.push(p);
      continue;
    }
    if (p.trim() === "") continue;
    out.push(lineOf("", "", [p]));
  }
  for (const l of out) {
    const logical = l.raw!.map((p, i) => (i === 0 ? p : p.slice(1))).join("");
    const at = colonAt(logical);
    Object.assign(l, lineOf(at < 0 ? logical : logical.slice(0, at), at < 0 ? "" : logical.slice(at + 1), l.raw));
  }
  return out;
}

/** The head without the transfer encoding and charset a rewritten value no longer has. */
const plainHead = (head: string) =>
  head.replace(/;(?:ENCODING|CHARSET)=[^;]*/gi, "").replace(/;(?:QUOTED-PRINTABLE|BASE64)(?=;|$)/gi, "");

const CJK = /[\u3040-\u30ff\u3400-\u9fff\uac00-\ud7af\uf900-\ufaff]/;

/** N from a whole name: the last word is the family name, unless the name is written without spaces. */
function structuredName(name: string): string {
  const words = name.trim().split(/\s+/);
  if (words.length < 2 || CJK.test(name)) return `;${part(name.trim())};;;`;
  const family = words.pop()!;
  return `${part(family)};${part(words.join(" "))};;;`;
}

/** "YYYYMMDDTHHMMSSZ", which both 3.0 and 4.0 read. */
export const revStamp = (now: Date) => now.toISOString().replace(/[-:]/g, "").replace(/\.\d+/, "");

class CardEditor {
  readonly lines: Line[];
  readonly v4: boolean;

  constructor(card: string) {
    this.lines = linesOf(card);
    this.v4 = this.lines.find((l) => l.name === "VERSION")?.value.trim() === "4.0";
  }

  all(name: string): Line[] {
    return this.lines.filter((l) => l.name === name && !l.removed);
  }

  /** The property the reader takes the field from: the preferred one. */
  pick(name: string): Line | undefined {
    return byPreference(this.all(name))[0];
  }

  set(line: Line, value: string) {
    line.head = plainHead(line.head);
    line.value = value;
    line.raw = null;
  }

  /** Sets the line's value, adds a new line when there is none, or removes the line for no value. */
  put(line: Line | undefined, head: string, value: string | null) {
    if (line && value !== null) this.set(line, value);
    else if (line) line.removed = true;
    else if (value !== null) {
      const end = this.lines.findIndex((l) => l.name === "END");
      this.lines.splice(end < 0 ? this.lines.length : end, 0, lineOf(head, value, null));
    }
  }

  /** Replaces one part of a structured value (ORG, ADR), keeping the others; no line for all parts empty. */
  putPart(name: string, index: number, size: number, value: string | null) {
    const line = this.pick(name);
    const parts = line ? splitValue(line.value, ";", false) : Array<string>(size).fill("");
    while (parts.length <= index) parts.push("");
    parts[index] = value === null ? "" : part(value);
    this.put(line, name, parts.some((p) => p.trim() !== "") ? parts.join(";") : null);
  }

  text(): string {
    return (
      this.lines
        .filter((l) => !l.removed)
        .map((l) => (l.raw ? l.raw.join("\r\n") : fold(`${l.head}:${l.value}`)))
        .join("\r\n") + "\r\n"
    );
  }
}

function write(e: CardEditor, field: ImportField, v: string | null) {
  switch (field) {
    case "name": {
      e.put(e.pick("FN"), "FN", text(v ?? ""));
      const n = e.pick("N");
      if (n || !e.v4) e.put(n, "N", structuredName(v ?? ""));
      return;
    }
    case "company":
      return e.putPart("ORG", 0, 1, v);
    case "role": {
      const title = e.pick("TITLE");
      const role = title ? undefined : e.pick("ROLE");
      return role
        ? e.put(role, "ROLE", v === null ? null : text(v))
        : e.put(title, "TITLE", v === null ? null : text(v));
    }
    case "phone": {
      const line = e.pick("TEL");
      const uri = line && (line.params.value === "uri" || /^tel:/i.test(line.value));
      const value =
        v === null ? null : uri ? `tel:${v}` : line?.params.value === "text" ? text(v) : v.replace(/[\r\n]/g, " ");
      return e.put(
        line,
        e.v4 ? "TEL;TYPE=cell;VALUE=text" : "TEL;TYPE=CELL",
        line || value === null ? value : e.v4 ? text(v!) : value,
      );
    }
    case "email":
      return e.put(e.pick("EMAIL"), e.v4 ? "EMAIL" : "EMAIL;TYPE=INTERNET", v === null ? null : text(v));
    case "city":
      return e.putPart("ADR", 3, 7, v);
    case "birthday":
      return e.put(e.pick("BDAY"), "BDAY", v === null ? null : e.v4 ? v.replace(/-/g, "") : v);
    case "notes": {
      const [first, ...rest] = e.all("NOTE");
      for (const r of rest) r.removed = true;
      return e.put(first, "NOTE", v === null ? null : text(v));
    }
  }
}

/**
 * The card with the fields that differ between `before` (what the card held) and `after` (what
 * Kithra holds now) written in; every other line stays as it was. REV, where the card has one,
 * moves to `now`.
 */
export function rewriteCard(card: string, before: CardFields, after: CardFields, now: Date): string {
  const changed = IMPORT_FIELDS.filter((f) => norm(before[f]) !== norm(after[f]));
  if (changed.length === 0) return card;
  const e = new CardEditor(card);
  for (const f of changed) write(e, f, norm(after[f]));
  const rev = e.pick("REV");
  if (rev) e.set(rev, revStamp(now));
  return e.text();
}

/** A new card for a contact Kithra made. */
export function newCard(fields: CardFields, uid: string, version: CardVersion, now: Date): string {
  const template =
    `BEGIN:VCARD\r\nVERSION:${version}\r\nPRODID:-//Kithra//Kithra//EN\r\n` +
    `UID:${version === "4.0" ? `urn:uuid:${uid}` : uid}\r\nREV:${revStamp(now)}\r\nEND:VCARD\r\n`;
  return rewriteCard(template, NO_FIELDS, fields, now);
}

/** When the card says it was last changed, or null when it does not say. */
export function cardRevision(card: string): number | null {
  const rev = linesOf(card)
    .find((l) => l.name === "REV")
    ?.value.trim();
  const m =
    rev && /^(\d{4})-?(\d{2})-?(\d{2})(?:T(\d{2}):?(\d{2}):?(\d{2})(?:[.,]\d+)?(Z|[+-]\d{2}:?\d{2})?)?$/.exec(rev);
  if (!m) return null;
  const zone = !m[7] || m[7] === "Z" ? "Z" : m[7].length === 5 ? `${m[7].slice(0, 3)}:${m[7].slice(3)}` : m[7];
  const t = Date.parse(`${m[1]}-${m[2]}-${m[3]}T${m[4] ?? "00"}:${m[5] ?? "00"}:${m[6] ?? "00"}${zone}`);
  return Number.isNaN(t) ? null : t;
}
