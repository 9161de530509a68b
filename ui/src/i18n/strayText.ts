// Finds words on a screen that the reader's language did not write: whatever is left of a text
// once the catalogue's own pieces, the user's data and the names that stay the same in every
// language (the brand, each language's own name) are taken out. Letters left over are stray: a
// Chinese text on an English screen, an English one on a Japanese screen, a raw key.
import { CATALOGUE } from "./catalogue";
import type { Lang } from "./langs";

// Letters of scripts that write words apart: a piece made of them matches whole words only, so
// "in" taken out never leaves "Sign" as "Sg".
const WORD_LETTER = /[\p{Script=Latin}\p{Script=Cyrillic}\p{Script=Greek}\p{Script=Hangul}]/u;

/**
 * The fixed pieces of texts: each cut at its placeholders, plural blocks opened into their
 * branches, longest first.
 */
export function piecesOf(texts: Iterable<string>): string[] {
  const pieces = new Set<string>();
  for (const text of texts) {
    const opened = text
      .replace(/\{\w+\s*,\s*plural\s*,/g, "{")
      .replace(/(=\d+|zero|one|two|few|many|other)\s*\{/g, "{");
    for (const piece of opened.split(/\{\w+\}|[{}#]/)) {
      const trimmed = piece.trim();
      if (trimmed) pieces.add(trimmed);
    }
  }
  return byLength([...pieces]);
}

const byLength = (texts: string[]) => texts.sort((a, b) => b.length - a.length);

function escape(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

function matcher(piece: string): RegExp {
  // A word's neighbour is a letter of those scripts; Chinese or Japanese right beside it (a name
  // before a Korean particle, say) does not join the two.
  const before = WORD_LETTER.test(piece[0]!) ? `(?<!${WORD_LETTER.source}|\\p{M})` : "";
  const after = WORD_LETTER.test(piece.at(-1)!) ? `(?!${WORD_LETTER.source}|\\p{M})` : "";
  return new RegExp(before + escape(piece) + after, "gu");
}

/** A checker for one language: `stray(text)` is what of `text` no known piece accounts for ("" if all). */
export function strayChecker(lang: Lang, known: readonly string[]): (text: string) => string {
  // Longest first, the user's data and the catalogue together: a text that holds a name ("Add
  // your first contact… Kithra…") is taken out whole before the name inside it.
  const pieces = byLength([
    ...new Set([...known.filter((k) => k.trim() !== ""), ...piecesOf(Object.values(CATALOGUE[lang]))]),
  ]);
  const matchers = new Map<string, RegExp>();
  return (text) => {
    let left = text;
    for (const piece of pieces) {
      if (!left.includes(piece)) continue;
      let m = matchers.get(piece);
      if (!m) matchers.set(piece, (m = matcher(piece)));
      left = left.replace(m, " ");
    }
    return (left.match(/\p{L}[\p{L}\p{M}]*/gu) ?? []).join(" ");
  };
}
