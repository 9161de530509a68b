import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { translate } from "./catalogue";
import { getLang, initLang, LANG_STORAGE_KEY, setLang, subscribeLang } from "./store";

function systemLanguages(...languages: string[]) {
  vi.spyOn(navigator, "languages", "get").mockReturnValue(languages);
}

beforeEach(() => {
  setLang("zh");
  localStorage.clear();
});

afterEach(() => {
  vi.restoreAllMocks();
});

test("setLang switches the language, tells subscribers once and stores the choice", () => {
  const listener = vi.fn();
  const unsubscribe = subscribeLang(listener);
  setLang("en");
  expect(getLang()).toBe("en");
  expect(translate(getLang(), "nav.contacts")).toBe("People");
  expect(listener).toHaveBeenCalledTimes(1);
  expect(localStorage.getItem(LANG_STORAGE_KEY)).toBe("en");
  unsubscribe();
  setLang("ja");
  expect(listener).toHaveBeenCalledTimes(1);
});

test("setLang ignores what is not a language", () => {
  setLang("xx" as "en");
  expect(getLang()).toBe("zh");
  expect(localStorage.getItem(LANG_STORAGE_KEY)).toBeNull();
});

test("a stored choice wins at start-up; a detected language is not stored", () => {
  systemLanguages("zh-CN");
  localStorage.setItem(LANG_STORAGE_KEY, "ja");
  expect(initLang()).toBe("ja");
  localStorage.clear();
  systemLanguages("zh-HK", "en");
  expect(initLang()).toBe("zh-TW");
  expect(localStorage.getItem(LANG_STORAGE_KEY)).toBeNull();
});

test("the choice survives a restart and a later change of system language", () => {
  systemLanguages("en-US");
  setLang("ko");
  systemLanguages("de-DE");
  expect(initLang()).toBe("ko");
});

test("failing or missing storage stops nothing", () => {
  systemLanguages("fr-FR");
  vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
    throw new Error("denied");
  });
  vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
    throw new Error("full");
  });
  expect(initLang()).toBe("fr");
  setLang("de");
  expect(getLang()).toBe("de");
  vi.spyOn(window, "localStorage", "get").mockImplementation(() => {
    throw new Error("no storage here");
  });
  expect(initLang()).toBe("fr");
  setLang("pt");
  expect(getLang()).toBe("pt");
});
