// The terms and privacy pages show each reader their own language's section.
/* global window, document -- the test runs in the page environment Vitest gives it */
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { afterEach, beforeAll, expect, test } from "vitest";

const shipped = (file) => readFileSync(resolve(import.meta.dirname, "../public", file), "utf8");
const page = (name) => shipped(`${name}.html`);
const LANGS = ["zh-CN", "zh-TW", "en", "ja", "ko", "es", "fr", "de", "pt", "ru"];

beforeAll(() => {
  window.fetch = () => Promise.reject(new Error("offline"));
  new Function(shipped("legal.js"))();
});
afterEach(() => {
  document.body.innerHTML = "";
});

function load(name) {
  document.body.innerHTML = /<body>([\s\S]*)<\/body>/.exec(page(name))[1];
  return [...document.querySelectorAll("main > section")];
}

test.each(["terms", "privacy"])(
  "%s has a section in each of the ten languages, each with the same headings",
  (name) => {
    const sections = load(name);
    expect(sections.map((s) => s.lang)).toEqual(LANGS);
    const shape = (s) => [
      s.querySelectorAll("h1").length,
      s.querySelectorAll("h2").length,
      s.querySelectorAll("code").length,
    ];
    for (const s of sections) expect(shape(s), s.lang).toEqual(shape(sections[0]));
  },
);

test.each([
  [["de"], "de"],
  [["fr-CA", "en"], "fr"],
  [[null, "zh"], "zh-CN"],
  [["zh-Hant-HK"], "zh-TW"],
  [["zh-Hans-CN"], "zh-CN"],
  [["nl", "pt-BR"], "pt"],
  [["nl"], "en"],
  [[], "en"],
])("asked for %j, the page shows %s alone, named after it", (asked, shown) => {
  const sections = load("privacy");
  window.kithraLegal.show(document, asked);
  expect(sections.filter((s) => !s.hidden).map((s) => s.lang)).toEqual([shown]);
  expect(document.documentElement.lang).toBe(shown);
  expect(document.title).toBe(sections.find((s) => s.lang === shown).querySelector("h1").textContent);
});

test("the terms' link to the privacy page keeps the language", () => {
  load("terms");
  window.kithraLegal.show(document, ["ja"]);
  expect(document.querySelector('section[lang="ja"] a').getAttribute("href")).toBe("/privacy.html?lang=ja");
});
