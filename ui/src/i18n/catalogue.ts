import { de } from "./de";
import { en } from "./en";
import { es } from "./es";
import { formatNumber, pluralCategory } from "./format";
import { fr } from "./fr";
import { ja } from "./ja";
import { ko } from "./ko";
import type { Lang } from "./langs";
import type { MessageKey, Messages } from "./messages";
import { pt } from "./pt";
import { ru } from "./ru";
import { zh } from "./zh";
import { zhTW } from "./zh-TW";

export const CATALOGUE: Readonly<Record<Lang, Messages>> = { zh, "zh-TW": zhTW, en, ja, ko, es, fr, de, pt, ru };

/** Values for a text's placeholders by name, e.g. `{ n: 3 }` for "{n}". */
export type MessageValues = Readonly<Record<string, string | number>>;

/** A lookup bound to one language. */
export type Translate = (key: MessageKey, values?: MessageValues) => string;

type Table = Readonly<Partial<Record<string, string>>>;

// Own properties only, so a key such as "constructor" never reads the prototype.
function textIn(table: Table, key: string): string | undefined {
  return Object.hasOwn(table, key) ? table[key] : undefined;
}

/** Replaces every "{name}" by its value, one name after another in the order given; others stay. */
export function fillPlaceholders(text: string, values?: MessageValues): string {
  let filled = text;
  for (const [name, value] of Object.entries(values ?? {})) filled = filled.split(`{${name}}`).join(String(value));
  return filled;
}

const PLURAL_HEAD = /^\{(\w+)\s*,\s*plural\s*,/;

/** The end of the brace group opened at `open` (the index of its "}"), or -1. */
function closing(text: string, open: number): number {
  let depth = 0;
  for (let i = open; i < text.length; i++) {
    if (text[i] === "{") depth++;
    else if (text[i] === "}" && --depth === 0) return i;
  }
  return -1;
}

/** A plural block's branches by selector ("=0", "one", "other"…), or null when it is not one. */
function branchesOf(body: string): Map<string, string> | null {
  const branches = new Map<string, string>();
  let at = 0;
  for (;;) {
    const selector = /^\s*(=\d+|[a-z]+)\s*\{/.exec(body.slice(at));
    if (!selector) break;
    const open = at + selector[0].length - 1;
    const end = closing(body, open);
    if (end < 0) return null;
    branches.set(selector[1]!, body.slice(open + 1, end));
    at = end + 1;
  }
  return branches.has("other") && body.slice(at).trim() === "" ? branches : null;
}

/**
 * Chooses the branch of every "{n, plural, one {# day} other {# days}}" block by the language's
 * plural rules for the value of n (an exact "=N" branch first); "#" in it becomes the number as
 * the language writes it. Without a number for the name, "other" is chosen and "#" stays "{n}".
 */
export function choosePlurals(
  lang: Lang,
  text: string,
  values?: MessageValues,
  write: (name: string, n: number) => string = (_name, n) => formatNumber(lang, n),
): string {
  let out = "";
  let at = 0;
  for (let open = text.indexOf("{"); open >= 0; open = text.indexOf("{", at)) {
    const head = PLURAL_HEAD.exec(text.slice(open));
    const end = head ? closing(text, open) : -1;
    const branches = end >= 0 ? branchesOf(text.slice(open + head![0].length, end)) : null;
    if (!head || !branches) {
      out += text.slice(at, open + 1);
      at = open + 1;
      continue;
    }
    const name = head[1]!;
    const value = values && Object.hasOwn(values, name) ? values[name] : undefined;
    const n =
      typeof value === "number" ? value : typeof value === "string" && value.trim() !== "" ? Number(value) : NaN;
    const known = Number.isFinite(n);
    const chosen = known ? [`=${n}`, pluralCategory(lang, n)].find((s) => branches.has(s)) : undefined;
    const branch = branches.get(chosen ?? "other")!;
    out +=
      text.slice(at, open) +
      choosePlurals(lang, branch.split("#").join(known ? write(name, n) : `{${name}}`), values, write);
    at = end + 1;
  }
  return out + text.slice(at);
}

/** Every name a text takes a value for: its "{name}" placeholders and its plural blocks' names. */
export function placeholderNames(text: string): string[] {
  const names = new Set<string>();
  for (const m of text.matchAll(/\{(\w+)(\}|\s*,\s*plural\s*,)/g)) names.add(m[1]!);
  return [...names].sort();
}

/**
 * The text for `key` in `lang`, else in English, else the key itself; plural forms chosen for the
 * counts given and placeholders filled, numbers written as the language writes them.
 */
export function translate(lang: Lang, key: MessageKey, values?: MessageValues): string {
  const text = textIn(CATALOGUE[lang], key) ?? textIn(en, key) ?? key;
  if (!values) return text;
  const shown: Record<string, string | number> = {};
  for (const [name, value] of Object.entries(values)) {
    shown[name] = typeof value === "number" ? formatNumber(lang, value) : value;
  }
  return fillPlaceholders(choosePlurals(lang, text, values), shown);
}

// Stands for the value set apart while the text is put together; no catalogue text holds it.
const MARK = "\u0000";

/**
 * The text for `key` split around the value of `name`: the pieces of text at even places, the
 * value (as the language writes it) at odd ones, so a view can draw the value apart, in bold say.
 */
export function translateParts(lang: Lang, key: MessageKey, values: MessageValues, name: string): string[] {
  const text = textIn(CATALOGUE[lang], key) ?? textIn(en, key) ?? key;
  const shown: Record<string, string | number> = {};
  for (const [n, value] of Object.entries(values)) {
    shown[n] = n === name ? MARK : typeof value === "number" ? formatNumber(lang, value) : value;
  }
  const own = values[name];
  const written = typeof own === "number" ? formatNumber(lang, own) : String(own);
  const chosen = choosePlurals(lang, text, values, (n, count) => (n === name ? MARK : formatNumber(lang, count)));
  return fillPlaceholders(chosen, shown)
    .split(MARK)
    .flatMap((piece, i) => (i === 0 ? [piece] : [written, piece]));
}
