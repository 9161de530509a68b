import { expect, test } from "vitest";
import type { Lang } from "./langs";
import { resolveLang } from "./resolveLang";

test.each<[stored: string | null | undefined, system: string[], expected: Lang]>([
  // Chinese: Traditional for Taiwan, Hong Kong and Hant tags, Simplified for the rest.
  [null, ["zh-Hant-TW"], "zh-TW"],
  [null, ["zh-HK"], "zh-TW"],
  [null, ["zh-Hant"], "zh-TW"],
  [null, ["ZH_tw"], "zh-TW"],
  [null, ["zh-Hans-TW"], "zh-TW"],
  [null, ["zh-CN"], "zh"],
  [null, ["zh-SG"], "zh"],
  [null, ["zh-MO"], "zh"],
  [null, ["zh"], "zh"],
  // Others by their first two letters, English for the rest and when nothing is reported.
  [null, ["pt-BR"], "pt"],
  [null, ["en-GB"], "en"],
  [null, ["ja-JP"], "ja"],
  [null, ["ko"], "ko"],
  [null, ["es-419"], "es"],
  [null, ["fr-CA"], "fr"],
  [null, ["de-AT"], "de"],
  [null, ["RU-ru"], "ru"],
  [null, ["it-IT"], "en"],
  [null, ["nl"], "en"],
  [null, [], "en"],
  [null, [""], "en"],
  // Only the preferred (first) system language counts.
  [null, ["it-IT", "zh-CN"], "en"],
  // A stored choice wins over the system; anything that is not one of our codes is ignored.
  ["ja", ["zh-CN"], "ja"],
  ["zh-TW", ["en-US"], "zh-TW"],
  ["zh", ["fr-FR"], "zh"],
  ["en", [], "en"],
  [undefined, ["de-DE"], "de"],
  ["", ["zh-HK"], "zh-TW"],
  ["klingon", ["ko-KR"], "ko"],
  ["JA", ["zh-CN"], "zh"],
  ["zh-tw", ["en-US"], "en"],
])("stored %j, system %j: %s", (stored, system, expected) => {
  expect(resolveLang(stored, system)).toBe(expected);
});
