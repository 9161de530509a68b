import { expect, test } from "vitest";

import type { Lang } from "./langs";
import { strayChecker } from "./strayText";

const NAMES = ["林晓", "José Álvarez"];

test.each<[lang: Lang, text: string, stray: string]>([
  ["en", "Got it", ""],
  ["en", "6 contacts", ""],
  ["en", "✓ Created “José Álvarez”", ""],
  ["en", "知道了", "知道了"],
  ["en", "人脉", "人脉"],
  ["en", "sync.e2ee", "sync e ee"],
  ["de", "Got it", "Got it"],
  ["ja", "Got it", "Got it"],
  ["ja", "林晓 · José Álvarez", ""],
  ["ru", "People", "People"],
  ["zh", "共 6 位", ""],
  ["zh", "Sync settings", "Sync settings"],
  ["zh-TW", "人脈", ""],
  ["ko", "林晓에게", "에게"],
])("%s: %j leaves %j", (lang, text, stray) => {
  expect(strayChecker(lang, NAMES)(text)).toBe(stray);
});
