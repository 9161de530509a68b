import { useMemo, useSyncExternalStore } from "react";
import { translate, translateParts, type MessageValues, type Translate } from "./catalogue";
import type { MessageKey } from "./messages";
import type { Lang } from "./langs";
import { getLang, subscribeLang } from "./store";

/** A text split around one of its values, the value at odd places (see translateParts). */
export type TranslateParts = (key: MessageKey, values: MessageValues, name: string) => string[];

export interface Texts {
  t: Translate;
  parts: TranslateParts;
  lang: Lang;
}

/** `t` for the current language; the component renders again when the language changes. */
export function useT(): Texts {
  const lang = useSyncExternalStore(subscribeLang, getLang, getLang);
  return useMemo<Texts>(
    () => ({
      t: (key, values) => translate(lang, key, values),
      parts: (key, values, name) => translateParts(lang, key, values, name),
      lang,
    }),
    [lang],
  );
}
