// vCard 2.1, which Android phones and Outlook still export, read as the 3.0 card it means: bare
// parameters become TYPE=, quoted-printable values are decoded in their CHARSET, binary data
// (photos, sounds, keys) is left out, and text gets 3.0's escapes. ical.js then reads it as 3.0.

export interface LogicalLine {
  text: string;
  /** The file line (1-based) the logical line starts on. */
  line: number;
}

const utf8 = new TextEncoder();
const ENCODINGS = new Set(["QUOTED-PRINTABLE", "BASE64", "B", "8BIT", "7BIT"]);
// Values that are text, where "," and line breaks need 3.0's escapes; a phone number's "," is a
// dialling pause and stays as it is.
const TEXT_PROPERTIES = new Set(["FN", "N", "ORG", "TITLE", "ROLE", "NOTE", "ADR", "LABEL", "NICKNAME", "CATEGORIES"]);

/** Whether a 2.1 line's value goes on to the next line: quoted-printable ending in a soft break. */
export function continuesOnNextLine(text: string): boolean {
  if (!text.endsWith("=")) return false;
  const colon = text.indexOf(":");
  return colon > 0 && /QUOTED-PRINTABLE/i.test(text.slice(0, colon));
}

export function isVersion21(lines: readonly LogicalLine[]): boolean {
  return lines.some((l) => /^VERSION:\s*2\.1\s*$/i.test(l.text));
}

const hexValue = (c: number) =>
  c >= 48 && c <= 57 ? c - 48 : c >= 65 && c <= 70 ? c - 55 : c >= 97 && c <= 102 ? c - 87 : -1;

function decodeQuotedPrintable(value: string, charset: string): string {
  const bytes: number[] = [];
  for (let i = 0; i < value.length; i++) {
    const c = value.charCodeAt(i);
    const hi = c === 61 ? hexValue(value.charCodeAt(i + 1)) : -1;
    const lo = hi >= 0 ? hexValue(value.charCodeAt(i + 2)) : -1;
    if (lo >= 0) {
      bytes.push(hi * 16 + lo);
      i += 2;
    } else if (c === 61 && i === value.length - 1) {
      // A soft break left at the very end.
    } else if (c < 0x80) {
      bytes.push(c);
    } else {
      // Text written as it is; anything past ASCII is taken as UTF-8.
      const point = value.codePointAt(i)!;
      bytes.push(...utf8.encode(String.fromCodePoint(point)));
      if (point > 0xffff) i++;
    }
  }
  const data = new Uint8Array(bytes);
  try {
    return new TextDecoder(charset || "utf-8", { fatal: true }).decode(data);
  } catch {
    return new TextDecoder("windows-1252").decode(data);
  }
}

/** 3.0 escapes for a 2.1 text value, where only "\;" was an escape. */
function escapeText(value: string): string {
  return value.replace(/\\;|\\|,|\r\n|\r|\n/g, (m) =>
    m === "\\;" ? m : m === "\\" ? "\\\\" : m === "," ? "\\," : "\\n",
  );
}

/** One 2.1 content line as 3.0, or null when it holds nothing Kithra reads (binary data, blanks). */
function lineAs30(text: string): string | null {
  if (text.trim() === "") return null;
  if (/^VERSION:/i.test(text)) return "VERSION:3.0";
  const colon = text.indexOf(":");
  if (colon <= 0) return text;
  const [nameWithGroup, ...params] = text.slice(0, colon).split(";");
  const name = nameWithGroup!.replace(/^.*\./, "").toUpperCase();
  let value = text.slice(colon + 1);
  let encoding = "";
  let charset = "";
  const types: string[] = [];
  const kept: string[] = [];
  for (const param of params) {
    const eq = param.indexOf("=");
    const key = (eq < 0 ? "" : param.slice(0, eq)).trim().toUpperCase();
    const v = (eq < 0 ? param : param.slice(eq + 1)).trim();
    if (key === "ENCODING" || (!key && ENCODINGS.has(v.toUpperCase()))) encoding = v.toUpperCase();
    else if (key === "CHARSET") charset = v;
    else if (key === "TYPE" || !key) types.push(...v.split(",").filter(Boolean));
    else kept.push(`${key}=${v}`);
  }
  if (encoding === "BASE64" || encoding === "B") return null;
  if (encoding === "QUOTED-PRINTABLE") value = decodeQuotedPrintable(value, charset);
  if (TEXT_PROPERTIES.has(name)) value = escapeText(value);
  else value = value.replace(/\r\n|\r|\n/g, " ");
  if (types.length > 0) kept.push(`TYPE=${types.join(",")}`);
  return [nameWithGroup, ...kept].join(";") + ":" + value;
}

/** A 2.1 card's lines as 3.0 lines, each still naming the file line it came from. */
export function cardAs30(lines: readonly LogicalLine[]): LogicalLine[] {
  return lines.flatMap((l) => {
    const text = lineAs30(l.text);
    return text === null ? [] : [{ text, line: l.line }];
  });
}
