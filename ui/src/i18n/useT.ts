import { useMemo, useSyncExternalStore } from "react";
import { translate, type Translate } from "./catalogue";
import type { Lang } from "./langs";
import { getLang, subscribeLang } from "./store";

/** `t` for the current language; the component renders again when the language changes. */
export function useT(): { t: Translate; lang: Lang } {
  const lang = useSyncExternalStore(subscribeLang, getLang, getLang);
  const t = useMemo<Translate>(() => (key, values) => translate(lang, key, values), [lang]);
  return { t, lang };
}
