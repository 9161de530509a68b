// The current language, outside React: views read it through useT, other code through getLang.
import { DEFAULT_LANG, isLang, type Lang } from "./langs";
import { resolveLang } from "./resolveLang";

/** Where the switcher's choice is kept, as the bare code. */
export const LANG_STORAGE_KEY = "kithra_lang";

let current: Lang = DEFAULT_LANG;
const listeners = new Set<() => void>();

// Storage may be missing or refuse access (private modes, sandboxed pages): the language still works.
function storage(): Storage | null {
  try {
    return typeof window === "undefined" ? null : (window.localStorage ?? null);
  } catch {
    return null;
  }
}

function readStored(): string | null {
  try {
    return storage()?.getItem(LANG_STORAGE_KEY) ?? null;
  } catch {
    return null;
  }
}

function writeStored(lang: Lang): void {
  try {
    storage()?.setItem(LANG_STORAGE_KEY, lang);
  } catch {
    // The choice still holds for this run.
  }
}

function systemLanguages(): readonly string[] {
  try {
    if (typeof navigator === "undefined") return [];
    if (navigator.languages?.length) return navigator.languages;
    return navigator.language ? [navigator.language] : [];
  } catch {
    return [];
  }
}

function makeCurrent(lang: Lang): void {
  if (lang === current) return;
  current = lang;
  for (const listener of [...listeners]) listener();
}

export function getLang(): Lang {
  return current;
}

/** Calls `listener` after every change of language; returns the unsubscribe. */
export function subscribeLang(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

/** Switches every catalogue text at once and remembers the choice for later starts. */
export function setLang(lang: Lang): void {
  // A drop-down hands over plain text; anything that is not ours changes nothing.
  if (!isLang(lang)) return;
  writeStored(lang);
  makeCurrent(lang);
}

/** The start-up choice, made once: the stored choice, else the system's language (not stored). */
export function initLang(): Lang {
  makeCurrent(resolveLang(readStored(), systemLanguages()));
  return current;
}
