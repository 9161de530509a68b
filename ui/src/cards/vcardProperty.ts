// One vCard content line: its name, parameters and value, the value decoded from its transfer
// encoding (quoted-printable, base64) and character set, then read as text by the rules of the
// card's version.
import { decodeUnlabelled, decoderFor } from "./charsets";

export interface Params {
  /** TYPE values and bare parameters (2.1's "TEL;CELL;PREF"), lower case. */
  types: string[];
  pref: number | null;
  encoding: string | null;
  charset: string | null;
  value: string | null;
}

export interface PropertyHead {
  /** Upper case, without its group ("item1.EMAIL" → "EMAIL"). */
  name: string;
  params: Params;
}

// 2.1 allows an encoding as a bare parameter ("PHOTO;BASE64:"), and so do many 3.0 writers.
const ENCODINGS = new Set(["quoted-printable", "base64", "b", "8bit", "7bit"]);
const NAME = /^(?:[A-Za-z0-9_-]+\.)?([A-Za-z0-9_-]+)$/;

/** Splits on `sep` outside double quotes. */
function splitOutsideQuotes(text: string, sep: string): string[] {
  if (!text.includes('"')) return text.split(sep);
  const out: string[] = [];
  let quoted = false;
  let start = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === '"') quoted = !quoted;
    else if (c === sep && !quoted) {
      out.push(text.slice(start, i));
      start = i + 1;
    }
  }
  out.push(text.slice(start));
  return out;
}

const unquote = (v: string) => (v.length >= 2 && v.startsWith('"') && v.endsWith('"') ? v.slice(1, -1) : v).trim();

/** The name and parameters of a content line's head (the text before its ":"), or null when it is no property's head. */
export function parseHead(head: string): PropertyHead | null {
  const [nameWithGroup = "", ...rest] = splitOutsideQuotes(head, ";");
  const name = NAME.exec(nameWithGroup.trim())?.[1];
  if (!name) return null;
  const params: Params = { types: [], pref: null, encoding: null, charset: null, value: null };
  for (const raw of rest) {
    const eq = raw.indexOf("=");
    const key = eq < 0 ? "" : raw.slice(0, eq).trim().toUpperCase();
    const value = unquote(eq < 0 ? raw : raw.slice(eq + 1));
    if (!key) {
      const bare = value.toLowerCase();
      if (ENCODINGS.has(bare)) params.encoding = bare;
      else if (bare) params.types.push(bare);
    } else if (key === "TYPE") {
      for (const t of splitOutsideQuotes(value, ",")) if (unquote(t)) params.types.push(unquote(t).toLowerCase());
    } else if (key === "PREF") {
      const n = Number(value);
      params.pref = Number.isFinite(n) ? n : null;
    } else if (key === "ENCODING") params.encoding = value.toLowerCase();
    else if (key === "CHARSET") params.charset = value;
    else if (key === "VALUE") params.value = value.toLowerCase();
  }
  return { name: name.toUpperCase(), params };
}

const hex = (c: number) =>
  c >= 48 && c <= 57 ? c - 48 : c >= 65 && c <= 70 ? c - 55 : c >= 97 && c <= 102 ? c - 87 : -1;

/** Quoted-printable to bytes; an "=" not followed by two hex digits stays as it is. */
export function decodeQuotedPrintable(b: Uint8Array): Uint8Array {
  const out = new Uint8Array(b.length);
  let n = 0;
  for (let i = 0; i < b.length; i++) {
    const c = b[i]!;
    if (c === 61 && i + 2 < b.length && hex(b[i + 1]!) >= 0 && hex(b[i + 2]!) >= 0) {
      out[n++] = hex(b[i + 1]!) * 16 + hex(b[i + 2]!);
      i += 2;
    } else out[n++] = c;
  }
  return out.subarray(0, n);
}

function decodeBase64(b: Uint8Array): Uint8Array | null {
  try {
    const bin = atob(new TextDecoder("latin1").decode(b).replace(/\s+/g, ""));
    const out = new Uint8Array(bin.length);
    for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
    return out;
  } catch {
    return null;
  }
}

/**
 * A value's bytes as text. Quoted-printable and base64 values are bytes in their CHARSET whatever
 * the file's own encoding; an 8-bit value is in its CHARSET unless the file was UTF-16, whose text
 * was already decoded. A charset no decoder knows is treated as if none were named.
 */
export function decodeValue(raw: Uint8Array, params: Params, fileIsUnicode: boolean): string | null {
  let bytes: Uint8Array | null = raw;
  let labelled = !fileIsUnicode;
  if (params.encoding === "quoted-printable") {
    bytes = decodeQuotedPrintable(raw);
    labelled = true;
  } else if (params.encoding === "base64" || params.encoding === "b") {
    bytes = decodeBase64(raw);
    labelled = true;
  }
  if (!bytes) return null;
  const decoder = labelled && params.charset ? decoderFor(params.charset) : null;
  return decoder ? decoder.decode(bytes) : decodeUnlabelled(bytes);
}

/**
 * Splits a text value on an unescaped `sep` (";" between the parts of N, ADR and ORG, "," between
 * list items). In 2.1 only "\;" is an escape; later versions also escape "," and "\".
 */
export function splitValue(value: string, sep: ";" | ",", v21: boolean): string[] {
  if (!value.includes("\\")) return value.split(sep);
  const out: string[] = [];
  let start = 0;
  for (let i = 0; i < value.length; i++) {
    const c = value[i];
    if (c === "\\" && (!v21 || value[i + 1] === ";")) i++;
    else if (c === sep) {
      out.push(value.slice(start, i));
      start = i + 1;
    }
  }
  out.push(value.slice(start));
  return out;
}

/** A text value's escapes read: "\n" a line break, "\," "\;" "\:" "\\" the character itself (2.1: only "\;"). */
export function unescapeText(value: string, v21: boolean): string {
  if (!value.includes("\\")) return value;
  if (v21) return value.replace(/\\;/g, ";");
  return value.replace(/\\([nN]|[,;:\\])/g, (_, c: string) => (c === "n" || c === "N" ? "\n" : c));
}
