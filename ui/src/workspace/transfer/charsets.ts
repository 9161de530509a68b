// Which character set a contact file's bytes are in. A file says so only by a byte-order mark or,
// in vCards, by CHARSET= on single values; otherwise UTF-16 shows by its zero bytes, and what is
// not UTF-8 is taken as Windows-1252, which older address books write.

export type FileEncoding = "utf-8" | "utf-16le" | "utf-16be";

/** The file's encoding and how many bytes its byte-order mark takes. */
export function sniffEncoding(b: Uint8Array): { encoding: FileEncoding; mark: number } {
  if (b[0] === 0xef && b[1] === 0xbb && b[2] === 0xbf) return { encoding: "utf-8", mark: 3 };
  if (b[0] === 0xff && b[1] === 0xfe) return { encoding: "utf-16le", mark: 2 };
  if (b[0] === 0xfe && b[1] === 0xff) return { encoding: "utf-16be", mark: 2 };
  // Text in UTF-8 or an 8-bit set has no zero bytes; UTF-16 has one in nearly every ASCII letter,
  // on the odd side when little-endian and on the even side when big-endian.
  const n = Math.min(b.length, 4096) & ~1;
  let even = 0;
  let odd = 0;
  for (let i = 0; i < n; i += 2) {
    if (b[i] === 0) even++;
    if (b[i + 1] === 0) odd++;
  }
  const pairs = n / 2;
  if (odd >= pairs / 4 && even * 8 < odd) return { encoding: "utf-16le", mark: 0 };
  if (even >= pairs / 4 && odd * 8 < even) return { encoding: "utf-16be", mark: 0 };
  return { encoding: "utf-8", mark: 0 };
}

const decoders = new Map<string, TextDecoder | null>();

/** A lenient decoder for a charset label as files write it ("Shift_JIS", "GB2312", "cp1251"), or null for a label no decoder knows. */
export function decoderFor(label: string): TextDecoder | null {
  const key = label.trim().toLowerCase();
  let d = decoders.get(key);
  if (d === undefined) {
    try {
      d = new TextDecoder(key);
    } catch {
      d = null;
    }
    decoders.set(key, d);
  }
  return d;
}

const strictUtf8 = new TextDecoder("utf-8", { fatal: true });
const windows1252 = new TextDecoder("windows-1252");

function isAscii(b: Uint8Array): boolean {
  for (let i = 0; i < b.length; i++) if (b[i]! >= 0x80) return false;
  return true;
}

/** The bytes as UTF-8, or null when they are not UTF-8. */
export function tryUtf8(b: Uint8Array): string | null {
  try {
    return strictUtf8.decode(b);
  } catch {
    return null;
  }
}

/** Bytes that name no charset: UTF-8 when they are, else Windows-1252. */
export function decodeUnlabelled(b: Uint8Array): string {
  // Most values are short ASCII, for which a decoder call costs more than the text itself.
  if (b.length <= 256 && isAscii(b)) return String.fromCharCode.apply(null, b as unknown as number[]);
  try {
    return strictUtf8.decode(b);
  } catch {
    return windows1252.decode(b);
  }
}

/** A whole file as text: by its mark, its zero bytes, else as `decodeUnlabelled`. */
export function decodeFile(bytes: Uint8Array): string {
  const { encoding, mark } = sniffEncoding(bytes);
  const body = bytes.subarray(mark);
  return encoding === "utf-8" ? decodeUnlabelled(body) : new TextDecoder(encoding).decode(body);
}
