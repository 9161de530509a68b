// A vCard file's logical lines, read from its bytes. Lines end in CR LF, LF, a lone CR or the
// CR CR LF some phones write; a line starting with a space or tab continues the one before (a fold),
// and so does the line after a quoted-printable value ending in "=" (a soft break). Unfolding works
// on bytes, before any decoding, so a fold inside a multi-byte character joins it whole again.
//
// The reader never copies: a logical line is a list of byte ranges of the file, so a photo of
// thousands of folded lines costs one pass over its bytes and nothing more.

const LF = 10;
const CR = 13;
const SPACE = 32;
const TAB = 9;
const EQUALS = 61;
const COLON = 58;

const QP = [..."QUOTED-PRINTABLE"].map((c) => c.charCodeAt(0));
const END_VCARD = [..."END:VCARD"].map((c) => c.charCodeAt(0));

export class LineReader {
  /** The file line (1-based) where the current logical line starts. */
  line = 0;
  /** The current logical line as [start, end) byte ranges: parts[2i], parts[2i+1]. */
  parts = new Int32Array(16);
  partCount = 0;
  /**
   * vCard 2.1 folds by inserting a line break before existing white space, which then stays part
   * of the value; later versions drop the space. The card reader sets this for 2.1 cards.
   */
  foldKeepsSpace = false;

  private pos: number;
  private physical = 0;
  private nextLf = -1;
  private nextCr = -1;
  // The physical line read ahead: where it starts and ends, and its number.
  private aheadStart = -1;
  private aheadEnd = -1;
  private aheadLine = 0;

  constructor(
    readonly bytes: Uint8Array,
    start = 0,
  ) {
    this.pos = start;
    this.nextLf = bytes.indexOf(LF, start);
    this.nextCr = bytes.indexOf(CR, start);
    this.readAhead();
  }

  /** The number of physical lines read so far. */
  get lines(): number {
    return this.physical;
  }

  /** Moves to the next logical line that is not empty; false at the end of the file. */
  next(): boolean {
    while (this.aheadStart >= 0 && this.aheadStart === this.aheadEnd) this.readAhead();
    if (this.aheadStart < 0) return false;
    this.partCount = 0;
    this.line = this.aheadLine;
    this.push(this.aheadStart, this.aheadEnd);
    const [firstStart, firstEnd] = [this.aheadStart, this.aheadEnd];
    let qp: boolean | null = null;
    this.readAhead();
    for (;;) {
      if (this.aheadStart < 0) break;
      const first = this.aheadStart < this.aheadEnd ? this.bytes[this.aheadStart] : -1;
      if (first === SPACE || first === TAB) {
        this.push(this.foldKeepsSpace ? this.aheadStart : this.aheadStart + 1, this.aheadEnd);
      } else if (this.endsInSoftBreak() && (qp ??= this.namesQuotedPrintable(firstStart, firstEnd))) {
        // A soft break at the end of a value: drop the "=" and go on with the next line, unless
        // that line is empty or closes the card, which a careless writer left the "=" before.
        this.parts[2 * this.partCount - 1]!--;
        if (this.aheadStart === this.aheadEnd) {
          this.readAhead();
          break;
        }
        if (this.startsWith(this.aheadStart, this.aheadEnd, END_VCARD)) break;
        this.push(this.aheadStart, this.aheadEnd);
      } else break;
      this.readAhead();
    }
    return true;
  }

  /** Length of the current logical line in bytes. */
  get length(): number {
    let n = 0;
    for (let i = 0; i < this.partCount; i++) n += this.parts[2 * i + 1]! - this.parts[2 * i]!;
    return n;
  }

  /** The current logical line's bytes [from, to) (offsets within the logical line), copied only when folded. */
  slice(from = 0, upTo = Infinity): Uint8Array {
    const to = Math.min(upTo, this.length);
    if (this.partCount === 1) return this.bytes.subarray(this.parts[0]! + from, this.parts[0]! + to);
    const out = new Uint8Array(Math.max(0, to - from));
    let offset = 0;
    for (let i = 0; i < this.partCount && offset < to; i++) {
      const s = this.parts[2 * i]!;
      const e = this.parts[2 * i + 1]!;
      const lo = Math.max(from - offset, 0);
      const hi = Math.min(to - offset, e - s);
      if (hi > lo) out.set(this.bytes.subarray(s + lo, s + hi), offset + lo - from);
      offset += e - s;
    }
    return out;
  }

  /** Offset within the logical line of the first ":" outside double quotes, or -1. */
  colon(): number {
    let offset = 0;
    let quoted = false;
    for (let i = 0; i < this.partCount; i++) {
      const s = this.parts[2 * i]!;
      const e = this.parts[2 * i + 1]!;
      for (let j = s; j < e; j++) {
        const c = this.bytes[j];
        if (c === 34) quoted = !quoted;
        else if (c === COLON && !quoted) return offset + j - s;
      }
      offset += e - s;
    }
    return -1;
  }

  private push(start: number, end: number) {
    if (2 * this.partCount + 2 > this.parts.length) {
      const grown = new Int32Array(this.parts.length * 2);
      grown.set(this.parts);
      this.parts = grown;
    }
    this.parts[2 * this.partCount] = start;
    this.parts[2 * this.partCount + 1] = end;
    this.partCount++;
  }

  private endsInSoftBreak(): boolean {
    const end = this.parts[2 * this.partCount - 1]!;
    const start = this.parts[2 * this.partCount - 2]!;
    return end > start && this.bytes[end - 1] === EQUALS;
  }

  /** Whether a line's parameters (before its first ":") name quoted-printable; asked only of lines ending in "=". */
  private namesQuotedPrintable(start: number, end: number): boolean {
    let colon = start;
    while (colon < end && this.bytes[colon] !== COLON) colon++;
    outer: for (let i = start; i + QP.length <= colon; i++) {
      for (let k = 0; k < QP.length; k++) {
        const c = this.bytes[i + k]!;
        if ((QP[k] === 45 ? c : c & 0xdf) !== QP[k]) continue outer;
      }
      return true;
    }
    return false;
  }

  private startsWith(start: number, end: number, word: number[]): boolean {
    if (end - start < word.length) return false;
    for (let k = 0; k < word.length; k++) {
      const c = this.bytes[start + k]!;
      if ((word[k]! >= 65 ? c & 0xdf : c) !== word[k]) return false;
    }
    for (let i = start + word.length; i < end; i++) if (this.bytes[i] !== SPACE && this.bytes[i] !== TAB) return false;
    return true;
  }

  /** Reads the next physical line into aheadStart/aheadEnd (-1 at the end of the file). */
  private readAhead() {
    const b = this.bytes;
    const n = b.length;
    if (this.pos >= n) {
      this.aheadStart = this.aheadEnd = -1;
      return;
    }
    if (this.nextLf >= 0 && this.nextLf < this.pos) this.nextLf = b.indexOf(LF, this.pos);
    if (this.nextCr >= 0 && this.nextCr < this.pos) this.nextCr = b.indexOf(CR, this.pos);
    let end = n;
    if (this.nextLf >= 0) end = this.nextLf;
    if (this.nextCr >= 0 && this.nextCr < end) end = this.nextCr;
    this.aheadStart = this.pos;
    this.aheadEnd = end;
    this.aheadLine = ++this.physical;
    // One line break: LF, CR LF, CR CR LF, or a lone CR.
    let next = end;
    if (b[next] === CR) {
      next++;
      if (b[next] === LF) next++;
      else if (b[next] === CR && b[next + 1] === LF) next += 2;
    } else if (b[next] === LF) next++;
    this.pos = next;
  }
}
