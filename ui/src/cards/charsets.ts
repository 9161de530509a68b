// Which character set a contact file's bytes are in. A file says so only by a byte-order mark or,
// in vCards, by CHARSET= on single values; otherwise UTF-16 shows by its zero bytes, and what is
// not UTF-8 is taken as Windows-1252, which older address books write, unless a whole file reads
// far better in one of the sets of Japanese, Chinese, Korean or Cyrillic Windows.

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

// The sets an address book on a Windows or a phone of its country writes when it is not UTF-8. On
// a tie the earlier is taken: a Japanese file reads as well in GBK, and a Korean one too.
const LEGACY = ["shift_jis", "euc-kr", "gb18030", "big5", "windows-1251"];

/**
 * How much a decoding reads like text, per byte: a letter of the set's own script counts for each
 * of its bytes, a Latin letter or typography half; any other character past ASCII (symbols,
 * half-width kana, rare letters) is what misreading a set yields, and counts against. Korean
 * writes in Hangul: Hanja in a Korean reading are more likely a Chinese file misread.
 */
function readability(text: string, label: string): number {
  let score = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c < 0x80) continue;
    if ((c >= 0x3041 && c <= 0x30fe) || (c >= 0xac00 && c <= 0xd7a3)) score += 2;
    else if (c >= 0x4e00 && c <= 0x9fff) score += label === "euc-kr" ? 0 : 2;
    else if (c >= 0x0401 && c <= 0x045f) score += 1;
    else if (
      (c >= 0xc0 && c <= 0x17f && c !== 0xd7 && c !== 0xf7) ||
      (c >= 0x2010 && c <= 0x203a) ||
      c === 0x20ac ||
      c === 0x3000 ||
      (c >= 0xff01 && c <= 0xff5e)
    )
      score += 0.5;
    else score -= 2;
  }
  return score;
}

/**
 * How many bytes are past ASCII, and how many of them stand beside another: nearly all in the
 * two-byte sets of East Asia and in Cyrillic words, few in Latin text, where an accent sits alone
 * among ASCII letters.
 */
function bytesPastAscii(b: Uint8Array): { high: number; paired: number } {
  let high = 0;
  let paired = 0;
  for (let i = 0; i < b.length; i++) {
    if (b[i]! < 0x80) continue;
    high++;
    if ((i > 0 && b[i - 1]! >= 0x80) || (i + 1 < b.length && b[i + 1]! >= 0x80)) paired++;
  }
  return { high, paired };
}

// A few bytes past ASCII read as well in one set as in another: a guess needs more to go on, and
// a clear lead.
const ENOUGH = 8;
const LEAD = 4;

/** Bytes of no Unicode form and no label: Windows-1252, unless another set reads them clearly better. */
export function decodeLegacy(b: Uint8Array): string {
  let best = windows1252.decode(b);
  const { high, paired } = bytesPastAscii(b);
  if (high < ENOUGH || paired < high / 2) return best;
  let bestScore = readability(best, "windows-1252") + LEAD;
  for (const label of LEGACY) {
    let text: string;
    try {
      text = new TextDecoder(label, { fatal: true }).decode(b);
    } catch {
      continue;
    }
    const score = readability(text, label);
    if (score > bestScore) [best, bestScore] = [text, score];
  }
  return best;
}

/** A whole file as text: by its mark, its zero bytes, as UTF-8 where it is, else in the set it reads best in. */
export function decodeFile(bytes: Uint8Array): string {
  const { encoding, mark } = sniffEncoding(bytes);
  const body = bytes.subarray(mark);
  if (encoding !== "utf-8") return new TextDecoder(encoding).decode(body);
  return tryUtf8(body) ?? decodeLegacy(body);
}
