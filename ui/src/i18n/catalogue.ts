import { de } from "./de";
import { en } from "./en";
import { es } from "./es";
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

/** The text for `key` in `lang`, else in English, else the key itself; placeholders filled. */
export function translate(lang: Lang, key: MessageKey, values?: MessageValues): string {
  const text = textIn(CATALOGUE[lang], key) ?? textIn(en, key) ?? key;
  return fillPlaceholders(text, values);
}
