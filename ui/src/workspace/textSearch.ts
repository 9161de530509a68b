// How every search finds a contact: by the text as written, in any case and without accents
// ("jose" finds José), and Chinese by how it sounds, typed in pinyin whole or by first letters
// ("linxiao", "lx", "linx" find 林晓). Each record's searchable form is made once, the first time
// a search meets it (records are replaced, never changed in place, when they change), so a
// keystroke only compares.
import { polyphonic } from "pinyin-pro";

import type { Contact } from "../data/records";

/** Lower case without accents or other marks: "José" → "jose", "Ærø" → "ærø". */
export function foldText(text: string): string {
  return text.normalize("NFD").replace(/\p{M}/gu, "").toLowerCase();
}

const HAN = /\p{Script=Han}/u;

// Each Chinese character's readings, without tones and in the letters people type ("lü" as "lv"
// and "lu"); every reading counts, so 曾 is found as "zeng" and as "ceng", 重庆 as "chongqing".
const readingsOf = new Map<string, readonly string[]>();

function readings(ch: string): readonly string[] {
  let known = readingsOf.get(ch);
  if (!known) {
    const found = polyphonic(ch, { toneType: "none", type: "array" })[0] ?? [];
    const typed = new Set<string>();
    for (const r of found) {
      const plain = r.toLowerCase();
      if (!/^[a-zü]+$/.test(plain)) continue;
      typed.add(plain.replace(/ü/g, "v"));
      typed.add(plain.replace(/ü/g, "u"));
    }
    known = [...typed];
    readingsOf.set(ch, known);
  }
  return known;
}

/** One field as a search sees it. */
export interface TextKey {
  folded: string;
  /** Each Chinese character's readings, in order; a character of another script ends a run. */
  sounds: readonly (readonly string[])[];
  /** Bit n set when a reading starts with the n-th letter of the alphabet: a quick first test. */
  initials: number;
}

const bit = (letter: string) => 1 << (letter.charCodeAt(0) - 97);

export function textKey(text: string): TextKey {
  const folded = foldText(text);
  const sounds: (readonly string[])[] = [];
  let initials = 0;
  if (HAN.test(text)) {
    for (const ch of text) {
      if (/\s/.test(ch)) continue;
      const r = HAN.test(ch) ? readings(ch) : [];
      for (const reading of r) initials |= bit(reading);
      sounds.push(r);
    }
  }
  return { folded, sounds, initials };
}

/** A query as typed, made once per keystroke. */
export interface Query {
  folded: string;
  /** Letters only, spaces taken out, when the query could be pinyin; else null. */
  pinyin: string | null;
}

export function queryOf(text: string): Query {
  const folded = foldText(text.trim());
  const compact = folded.replace(/\s+/g, "");
  return { folded, pinyin: /^[a-z]+$/.test(compact) ? compact : null };
}

/**
 * Whether the typed letters read the characters from `at` on: each character's reading typed
 * whole or begun (at least its first letter), one after another.
 */
function soundsFrom(sounds: TextKey["sounds"], at: number, typed: string, from: number): boolean {
  if (from === typed.length) return true;
  if (at === sounds.length) return false;
  for (const reading of sounds[at]!) {
    let n = 0;
    while (n < reading.length && from + n < typed.length && reading[n] === typed[from + n]) n++;
    // Every length from the whole reading down to its first letter.
    for (let k = n; k >= 1; k--) if (soundsFrom(sounds, at + 1, typed, from + k)) return true;
  }
  return false;
}

export function keyMatches(key: TextKey, query: Query): boolean {
  if (query.folded === "") return true;
  if (key.folded.includes(query.folded)) return true;
  const typed = query.pinyin;
  if (typed === null || key.sounds.length === 0 || !(key.initials & bit(typed))) return false;
  for (let at = 0; at < key.sounds.length; at++) if (soundsFrom(key.sounds, at, typed, 0)) return true;
  return false;
}

/** The fields a search reads. */
export const SEARCHED = ["name", "role", "company", "industry", "city", "resource_tags"] as const;
export type SearchedField = (typeof SEARCHED)[number];

interface ContactKeys {
  /** Every searched field, folded and joined: a search may run across two ("产品经理 字节"). */
  joined: string;
  fields: Readonly<Record<SearchedField, TextKey | null>>;
}

const keys = new WeakMap<Contact, ContactKeys>();

function keysOf(c: Contact): ContactKeys {
  let made = keys.get(c);
  if (!made) {
    const fields = {} as Record<SearchedField, TextKey | null>;
    const folded: string[] = [];
    for (const f of SEARCHED) {
      const value = c[f];
      const key = typeof value === "string" && value !== "" ? textKey(value) : null;
      fields[f] = key;
      if (key) folded.push(key.folded);
    }
    made = { joined: folded.join(" "), fields };
    keys.set(c, made);
  }
  return made;
}

/** Whether the contact's `fields` hold the query as written, or one of them sounds like it. */
export function contactMatches(c: Contact, query: Query, fields: readonly SearchedField[] = SEARCHED): boolean {
  const k = keysOf(c);
  if (
    fields === SEARCHED
      ? k.joined.includes(query.folded)
      : fields.some((f) => k.fields[f]?.folded.includes(query.folded))
  )
    return true;
  for (const f of fields) {
    const key = k.fields[f];
    if (key && keyMatches(key, query)) return true;
  }
  return false;
}

/** Makes every record's searchable form now, so the first keystroke after a load only compares. */
export function prepareSearch(contacts: readonly Contact[]): void {
  for (const c of contacts) keysOf(c);
}

const SLICE = 500;

/**
 * prepareSearch in slices between other work, so a large network's index never holds up a frame;
 * returns the cancel (a newer list makes the older one's work moot).
 */
export function prepareSearchSoon(contacts: readonly Contact[]): () => void {
  let at = 0;
  let timer: ReturnType<typeof setTimeout> | null = null;
  const step = () => {
    prepareSearch(contacts.slice(at, at + SLICE));
    at += SLICE;
    timer = at < contacts.length ? setTimeout(step, 0) : null;
  };
  timer = setTimeout(step, 0);
  return () => {
    if (timer !== null) clearTimeout(timer);
  };
}
