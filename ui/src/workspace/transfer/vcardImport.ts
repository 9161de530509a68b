// vCard files (2.1, 3.0 and 4.0, one card or many) to import rows. ical.js does the reading; this
// module checks the cards' frame so that a fault can be named by its line, and picks the fields.
import ICAL from "ical.js";

import { birthdayOf } from "./birthday";
import { cleanText, emptyRow, isPerson, type ImportRow, type ParseFailure, type ParseResult } from "./importRow";
import { cardAs30, continuesOnNextLine, isVersion21, type LogicalLine } from "./vcard21";

/**
 * Joins folded lines (a line starting with a space or tab continues the one before), and the
 * soft line breaks of vCard 2.1's quoted-printable values.
 */
function logicalLines(text: string): LogicalLine[] {
  const out: LogicalLine[] = [];
  const physical = text.split(/\r\n|\r|\n/);
  physical.forEach((p, i) => {
    const last = out[out.length - 1];
    if (last && continuesOnNextLine(last.text)) last.text = last.text.slice(0, -1) + p;
    else if ((p.startsWith(" ") || p.startsWith("\t")) && last) last.text += p.slice(1);
    else out.push({ text: p, line: i + 1 });
  });
  return out;
}

interface CardText {
  line: number;
  lines: LogicalLine[];
}

const isBegin = (t: string) => /^BEGIN:VCARD\s*$/i.test(t);
const isEnd = (t: string) => /^END:VCARD\s*$/i.test(t);

function cardsOf(lines: LogicalLine[]): { cards: CardText[] } | { error: ParseFailure } {
  const cards: CardText[] = [];
  let open: CardText | null = null;
  for (const l of lines) {
    if (open) {
      if (isBegin(l.text)) return { error: { line: open.line, detail: "BEGIN:VCARD without END:VCARD" } };
      open.lines.push(l);
      if (isEnd(l.text)) {
        cards.push(open);
        open = null;
      }
    } else if (isBegin(l.text)) {
      open = { line: l.line, lines: [l] };
    } else if (l.text.trim() !== "") {
      return { error: { line: l.line, detail: "text outside BEGIN:VCARD … END:VCARD" } };
    }
  }
  if (open) return { error: { line: open.line, detail: "BEGIN:VCARD without END:VCARD" } };
  if (cards.length === 0) return { error: { line: 1, detail: "no BEGIN:VCARD found" } };
  return { cards };
}

/** The first line of a card that ical.js refuses, with its words. */
function faultIn(card: CardText): ParseFailure {
  const version = card.lines
    .find((l) => /^VERSION:/i.test(l.text))
    ?.text.slice(8)
    .trim();
  const design = version === "3.0" ? ICAL.design.vcard3 : ICAL.design.vcard;
  for (const l of card.lines.slice(1, -1)) {
    try {
      ICAL.parse.property(l.text, design);
    } catch (e) {
      return { line: l.line, detail: e instanceof Error ? e.message : String(e) };
    }
  }
  return { line: card.line, detail: "unreadable card" };
}

type Prop = InstanceType<typeof ICAL.Property>;

/**
 * A property's first value. ical.js reads typed values (dates, times) only when asked and throws
 * on one it cannot read, such as a birthday of "1992-08-1x": that value is then taken as written.
 */
function valueOf(p: Prop): unknown {
  try {
    return p.getFirstValue();
  } catch {
    const raw = (p.toJSON() as unknown[])[3];
    return typeof raw === "string" ? raw : null;
  }
}

/** Properties preferred first: PREF=1 (4.0) or TYPE=PREF (3.0), then in file order. */
function byPreference(props: Prop[]): Prop[] {
  const rank = (p: Prop) => {
    const pref = p.getParameter("pref");
    const types = ([] as unknown[]).concat(p.getParameter("type") ?? []).map((t) => String(t).toLowerCase());
    if (types.includes("pref")) return 1;
    return pref ? Number(pref) : 101;
  };
  return props
    .map((p, i) => ({ p, i, r: rank(p) }))
    .sort((a, b) => a.r - b.r || a.i - b.i)
    .map((x) => x.p);
}

function firstText(props: Prop[]): string | null {
  for (const p of byPreference(props)) {
    const v = valueOf(p);
    const t = cleanText(Array.isArray(v) ? v.join(" ") : typeof v === "string" ? v : v?.toString());
    if (t) return t;
  }
  return null;
}

function component(prop: Prop | undefined, index: number): string | null {
  if (!prop) return null;
  const v = valueOf(prop);
  if (Array.isArray(v)) return cleanText(typeof v[index] === "string" ? v[index] : null);
  return index === 0 && typeof v === "string" ? cleanText(v) : null;
}

// ical.js leaves "\;" and "\," inside text that is not a list of parts; they are still escapes.
const unescape = (t: string | null) => (t === null ? null : t.replace(/\\([;,\\])/g, "$1"));

function rowOf(card: InstanceType<typeof ICAL.Component>, line: number): ImportRow {
  const row = emptyRow(line);
  const n = card.getFirstProperty("n") ?? undefined;
  const fromN = [component(n, 3), component(n, 1), component(n, 2), component(n, 0), component(n, 4)]
    .filter(Boolean)
    .join(" ");
  row.name = unescape(firstText(card.getAllProperties("fn"))) ?? cleanText(fromN);
  const org = card.getFirstProperty("org") ?? undefined;
  row.company = unescape(component(org, 0));
  row.role = unescape(firstText(card.getAllProperties("title"))) ?? unescape(firstText(card.getAllProperties("role")));
  const tel = firstText(card.getAllProperties("tel"));
  row.phone = tel ? tel.replace(/^tel:/i, "") : null;
  const email = firstText(card.getAllProperties("email"));
  row.email = email ? email.replace(/^mailto:/i, "") : null;
  const adr = byPreference(card.getAllProperties("adr"));
  row.city = adr.map((a) => component(a, 3)).find(Boolean) ?? null;
  const bdayProp = card.getFirstProperty("bday");
  const bday = bdayProp ? valueOf(bdayProp) : null;
  row.birthday = birthdayOf(
    typeof bday === "string" ? bday : bday ? (bday as { toString(): string }).toString() : null,
  );
  row.notes = unescape(firstText(card.getAllProperties("note")));
  return row;
}

export function parseVcard(input: string): ParseResult {
  const framed = cardsOf(logicalLines(input));
  if ("error" in framed) return { ok: false, error: framed.error };
  // Cards in 2.1 are read as the 3.0 cards they mean; a file without any is read as it stands.
  const older = framed.cards.some((c) => isVersion21(c.lines));
  const cards = older
    ? framed.cards.map((c) => (isVersion21(c.lines) ? { line: c.line, lines: cardAs30(c.lines) } : c))
    : framed.cards;
  const text = older ? cards.map((c) => c.lines.map((l) => l.text).join("\r\n")).join("\r\n") : input;
  let parsed: unknown;
  try {
    parsed = ICAL.parse(text);
  } catch {
    for (const card of cards) {
      try {
        ICAL.parse(card.lines.map((l) => l.text).join("\r\n"));
      } catch {
        return { ok: false, error: faultIn(card) };
      }
    }
    return { ok: false, error: { line: 1, detail: "unreadable file" } };
  }
  const jcards = (Array.isArray(parsed) && Array.isArray(parsed[0]) ? parsed : [parsed]) as unknown[];
  const rows: ImportRow[] = [];
  jcards.forEach((jcard, i) => {
    const row = rowOf(new ICAL.Component(jcard as unknown[]), cards[i]?.line ?? 1);
    if (isPerson(row)) rows.push(row);
  });
  return { ok: true, rows };
}
