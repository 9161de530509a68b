// vCard files (2.1, 3.0 and 4.0, one card or many) to import rows. The file is read from its bytes
// in one pass: lines unfolded as bytes, then only the values Kithra keeps decoded, each in its own
// charset. A card that cannot be read is left out and named with its line; the rest of the file is
// read all the same.
import { birthdayOf } from "./birthday";
import { decodeFile, decodeUnlabelled, sniffEncoding, tryUtf8 } from "./charsets";
import { cleanText, emptyRow, excerpt, isPerson, type ImportRow, type ParseResult, type Skipped } from "./importRow";
import { LineReader } from "./vcardLines";
import { decodeValue, parseHead, splitValue, unescapeText, type Params, type PropertyHead } from "./vcardProperty";

// The properties whose values are read; every other line (photos, keys, sounds) is only checked
// for its ":" and never decoded.
const KEPT = new Set(["FN", "N", "NICKNAME", "ORG", "TITLE", "ROLE", "TEL", "EMAIL", "ADR", "BDAY", "NOTE"]);

export interface Prop {
  params: Params;
  value: string;
}

interface Card {
  line: number;
  v21: boolean;
  props: Map<string, Prop[]>;
  /** The first line of the card that is no property, if any. */
  fault: Skipped | null;
}

// Numbers no one answers: a phone is looked for among the others first.
const UNANSWERED = new Set(["fax", "pager"]);

/**
 * Properties preferred first: TYPE=PREF (2.1, 3.0) or PREF=1 (4.0), then in file order; a fax or
 * pager number comes after every other number.
 */
export function byPreference<P extends Prop>(props: readonly P[]): P[] {
  const rank = (p: Prop) =>
    (p.params.types.some((t) => UNANSWERED.has(t)) ? 1000 : 0) +
    (p.params.types.includes("pref") ? 1 : (p.params.pref ?? 101));
  return props
    .map((p, i) => ({ p, i, r: rank(p) }))
    .sort((a, b) => a.r - b.r || a.i - b.i)
    .map((x) => x.p);
}

// Han, kana and Hangul: such names are written family name first, without spaces.
const CJK = /[\u3040-\u30ff\u3400-\u9fff\uac00-\ud7af\uf900-\ufaff]/;
const LATIN = /[A-Za-z\u00c0-\u024f]/;

function nameFromN(prop: Prop | undefined, v21: boolean): string | null {
  if (!prop) return null;
  const parts = splitValue(prop.value, ";", v21).map((part, i) =>
    splitValue(part, ",", v21)
      .map((item) => unescapeText(item, v21).trim())
      .filter(Boolean)
      .join(i === 4 ? ", " : " "),
  );
  const [family = "", given = "", additional = "", prefix = "", suffix = ""] = parts;
  const core = [family, additional, given].filter(Boolean);
  if (core.length > 0 && core.every((p) => CJK.test(p) && !LATIN.test(p))) return cleanText(core.join(""));
  return cleanText([prefix, given, additional, family, suffix].filter(Boolean).join(" "));
}

function rowOf(card: Card): ImportRow {
  const { v21 } = card;
  const all = (name: string) => byPreference(card.props.get(name) ?? []);
  // Line breaks written raw, or as quoted-printable "=0D=0A", are kept as "\n" like escaped ones.
  const text = (p: Prop) => cleanText(unescapeText(p.value, v21).replace(/\r\n?/g, "\n"));
  const first = (name: string, read: (p: Prop) => string | null = text) => {
    for (const p of all(name)) {
      const v = read(p);
      if (v) return v;
    }
    return null;
  };
  const part = (index: number, sep: ";" | ",") => (p: Prop) =>
    cleanText(unescapeText(splitValue(p.value, sep, v21)[index] ?? "", v21));

  const row = emptyRow(card.line);
  row.company = first("ORG", part(0, ";"));
  // A card with no name of its own is shown by phones under its nickname or its organisation.
  row.name = first("FN") ?? nameFromN(all("N")[0], v21) ?? first("NICKNAME", part(0, ",")) ?? row.company;
  row.role = first("TITLE") ?? first("ROLE");
  // A phone number is text only where it says so (4.0 VALUE=text); otherwise "," is a dialling pause.
  const tel = first("TEL", (p) => cleanText(p.params.value === "text" ? unescapeText(p.value, v21) : p.value));
  row.phone = tel ? tel.replace(/^tel:/i, "") : null;
  const email = first("EMAIL");
  row.email = email ? email.replace(/^mailto:/i, "") : null;
  row.city = first("ADR", part(3, ";"));
  row.birthday = birthdayOf(first("BDAY", (p) => cleanText(p.value)));
  const notes = all("NOTE")
    .map(text)
    .filter((n): n is string => n !== null);
  row.notes = notes.length > 0 ? notes.join("\n") : null;
  return row;
}

const isBase64Text = (b: Uint8Array) => {
  for (let i = 0; i < b.length; i++) {
    const c = b[i]!;
    const ok = (c >= 65 && c <= 90) || (c >= 97 && c <= 122) || (c >= 47 && c <= 57) || c === 43 || c === 61 || c <= 32;
    if (!ok) return false;
  }
  return true;
};
const isBlank = (b: Uint8Array) => b.every((c) => c === 32 || c === 9);

/** How far a read has come: bytes read of all. */
export type ReadProgress = (done: number, total: number) => void;

// How often a long read tells how far it has come.
const PROGRESS_STEP = 1 << 20;

/** Reads a vCard file from its bytes. */
export function readVcard(file: Uint8Array, progress?: ReadProgress): ParseResult {
  const { encoding, mark } = sniffEncoding(file);
  if (encoding !== "utf-8") return readCards(new TextEncoder().encode(decodeFile(file)), 0, true, progress);
  return readCards(file, mark, false, progress);
}

/** Reads vCard text already decoded (its CHARSET parameters on plain values no longer apply). */
export function parseVcard(text: string): ParseResult {
  return readCards(new TextEncoder().encode(text), 0, true);
}

/** The name of a content line, group and all, from the bytes before its ":" ("item1.EMAIL;TYPE=x" → "item1.EMAIL"), or null past ASCII. */
function headName(head: Uint8Array): string | null {
  let name = "";
  for (let i = 0; i < head.length; i++) {
    const c = head[i]!;
    if (c === 59) break;
    if (c >= 128) return null;
    name += String.fromCharCode(c);
  }
  return name;
}

/** Where the first ":" outside double quotes is in a decoded line. */
function colonIn(line: string): number {
  let quoted = false;
  for (let i = 0; i < line.length; i++) {
    const c = line[i];
    if (c === '"') quoted = !quoted;
    else if (c === ":" && !quoted) return i;
  }
  return -1;
}

const NON_ASCII = /[\u0080-\uffff]/;

/**
 * The lines of one card whose values Kithra reads, gathered as bytes: a card of plain UTF-8 is then
 * decoded in one call rather than one per line, which is what reading a large file costs most.
 */
class KeptLines {
  private buf = new Uint8Array(4096);
  private len = 0;
  private bounds: number[] = []; // start, colon, end of each line in buf

  clear() {
    this.len = 0;
    this.bounds.length = 0;
  }

  add(line: Uint8Array, colon: number) {
    if (this.len + line.length + 1 > this.buf.length) {
      const grown = new Uint8Array(Math.max(this.buf.length * 2, this.len + line.length + 1));
      grown.set(this.buf.subarray(0, this.len));
      this.buf = grown;
    }
    this.buf.set(line, this.len);
    this.bounds.push(this.len, this.len + colon, this.len + line.length);
    this.len += line.length;
    this.buf[this.len++] = 10;
  }

  /** Each line's head and value as text, its value decoded from its own encoding and charset. */
  read(unicode: boolean, visit: (head: PropertyHead, value: string) => void) {
    const lines = tryUtf8(this.buf.subarray(0, this.len))?.split("\n") ?? null;
    for (let i = 0; i < this.bounds.length / 3; i++) {
      const [start, colon, end] = [this.bounds[3 * i]!, this.bounds[3 * i + 1]!, this.bounds[3 * i + 2]!];
      const line = lines?.[i];
      const at = line === undefined ? -1 : colonIn(line);
      const head = parseHead(at >= 0 ? line!.slice(0, at) : decodeUnlabelled(this.buf.subarray(start, colon)));
      if (!head) continue;
      const { encoding, charset } = head.params;
      const text = at >= 0 ? line!.slice(at + 1) : null;
      // The text as decoded serves unless the value is in a transfer encoding or a charset of its own.
      const own =
        encoding === "quoted-printable" ||
        encoding === "base64" ||
        encoding === "b" ||
        (!unicode && charset !== null && !/^utf-?8$/i.test(charset) && (text === null || NON_ASCII.test(text)));
      const value = text !== null && !own ? text : decodeValue(this.buf.subarray(colon + 1, end), head.params, unicode);
      if (value !== null) visit(head, value);
    }
  }
}

const NAME_WITH_GROUP = /^(?:[A-Za-z0-9_-]+\.)?([A-Za-z0-9_-]+)$/;

function readCards(bytes: Uint8Array, start: number, unicode: boolean, progress?: ReadProgress): ParseResult {
  const reader = new LineReader(bytes, start);
  let told = 0;
  const kept = new KeptLines();
  const rows: ImportRow[] = [];
  const skipped: Skipped[] = [];
  let card: Card | null = null;
  let begun = false;
  // An AGENT of 2.1 may hold a whole card on the lines after it; those lines belong to the agent.
  let nested = 0;
  let agentOpen = false;
  let inBase64 = false;
  let outsideReported = false;

  const outside = () => {
    if (!outsideReported) {
      skipped.push({ line: reader.line, reason: "outside", text: excerpt(decodeUnlabelled(reader.slice(0, 200))) });
      outsideReported = true;
    }
  };
  const fault = (c: Card) => {
    c.fault ??= { line: reader.line, reason: "line", text: excerpt(decodeUnlabelled(reader.slice(0, 200))) };
  };

  while (reader.next()) {
    const colon = reader.colon();
    const headBytes = colon >= 0 ? reader.slice(0, colon) : null;
    const nameWithGroup = headBytes ? headName(headBytes) : null;
    const name = nameWithGroup ? NAME_WITH_GROUP.exec(nameWithGroup.trim())?.[1]?.toUpperCase() : undefined;
    if (!name) {
      if (card && inBase64 && colon < 0 && isBase64Text(reader.slice())) continue;
      if (!card) {
        if (!isBlank(reader.slice(0, 200)) || reader.length > 200) outside();
      } else if (nested === 0) fault(card);
      continue;
    }
    const word = () =>
      decodeUnlabelled(reader.slice(colon + 1))
        .trim()
        .toUpperCase();
    if (name === "BEGIN" && word() === "VCARD") {
      if (card && agentOpen) {
        nested++;
        continue;
      }
      if (card && nested === 0) skipped.push({ line: card.line, reason: "end", text: "" });
      card = { line: reader.line, v21: false, props: new Map(), fault: null };
      kept.clear();
      begun = true;
      nested = 0;
      agentOpen = inBase64 = outsideReported = false;
      reader.foldKeepsSpace = false;
      continue;
    }
    if (!card) {
      outside();
      continue;
    }
    if (name === "END" && word() === "VCARD") {
      if (nested > 0) {
        nested--;
        continue;
      }
      if (card.fault) skipped.push(card.fault);
      else {
        const props = card.props;
        kept.read(unicode, ({ name: n, params }, value) => {
          const list = props.get(n);
          if (list) list.push({ params, value });
          else props.set(n, [{ params, value }]);
        });
        const row = rowOf(card);
        if (isPerson(row)) rows.push(row);
      }
      card = null;
      outsideReported = false;
      const at = reader.parts[0]!;
      if (progress && at - told >= PROGRESS_STEP) progress((told = at), bytes.length);
      continue;
    }
    if (nested > 0) continue;
    agentOpen = name === "AGENT" && reader.length === colon + 1;
    inBase64 = false;
    if (name === "VERSION") {
      card.v21 = word() === "2.1";
      reader.foldKeepsSpace = card.v21;
    } else if (KEPT.has(name)) {
      kept.add(reader.slice(), colon);
    } else if (headBytes && nameWithGroup!.length < headBytes.length) {
      // Binary data (photos, logos, sounds, keys) may go on over lines that 2.1 writers do not indent.
      const encoding = parseHead(decodeUnlabelled(headBytes))?.params.encoding;
      inBase64 = encoding === "base64" || encoding === "b";
    }
  }
  if (card) skipped.push({ line: card.line, reason: "end", text: "" });
  if (!begun) return { ok: false, error: { line: 1, detail: "no BEGIN:VCARD found", reason: "novcard" } };
  return { ok: true, rows, skipped };
}
