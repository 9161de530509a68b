import { expect, test } from "vitest";
import { CATALOGUE, fillPlaceholders, translate } from "./catalogue";
import { en } from "./en";
import { LANGS } from "./langs";
import type { MessageKey } from "./messages";
import { zh } from "./zh";
import { zhTW } from "./zh-TW";

const KEYS = Object.keys(zh).sort();

// The keys for which Traditional Chinese has a text of its own.
const OWN_TRADITIONAL = [
  "nav.contacts",
  "shell.managecats",
  "shell.syncsettings",
  "shell.newcontact",
  "shell.signout",
  "shell.signoutAll",
  "empty.title",
  "sealed.notice",
  "sync.mode.local",
  "sync.local.desc",
  "contacts.title",
  "insights.title",
  "login.title",
  "login.go",
  "login.reset",
  "login.forgot",
  "login.newpassword",
  "login.code",
  "login.sendCode",
  "login.sending",
  "login.resetDo",
  "login.backSignin",
  "login.agreePre",
  "login.terms",
  "login.agreeAnd",
  "login.privacy",
  "login.info.sent",
  "login.info.code",
  "login.info.reset",
  "login.err.invalid",
  "login.err.unconfirmed",
  "login.err.rate",
  "login.err.otp",
  "login.err.network",
  "login.err.unknown",
  "login.err.exists",
  "login.err.agree",
  "login.err.weak",
  "lang.label",
  // Every text of import, export and backup is written in Traditional characters of its own.
  ...Object.keys(zh).filter((k) => k.startsWith("transfer.") && zh[k as MessageKey] !== zhTW[k as MessageKey]),
  "remind.one.title",
  "remind.one.body",
  "remind.one.never",
  "remind.many.title",
  "remind.switch",
  "dupes.open",
  "dupes.title",
  "dupes.reason.email",
  "dupes.reason.phone",
  "dupes.merge",
  "merge.title",
  "merge.keep",
  "merge.note",
  "merge.do",
  "merge.done",
  "merge.failed",
  "field.role",
  "field.industry",
  "field.phone",
  "field.email",
  "field.met_at",
  "field.resource_tags",
  "field.notes",
  "remind.open",
  // The changes the cloud refused, where the Traditional words differ.
  ...Object.keys(zh).filter((k) => k.startsWith("sync.refused.") && zh[k as MessageKey] !== zhTW[k as MessageKey]),
];

const placeholders = (text: string) => (text.match(/\{\w+\}/g) ?? []).sort();
// Sentence pieces joined on screen carry their own spaces; Chinese and Japanese need none.
const edgeSpaces = (text: string) => [/^\s/.test(text), /\s$/.test(text)];
const UNSPACED = new Set(["zh", "zh-TW", "ja"]);

test("the switcher lists the ten languages in order, each with a table", () => {
  expect(LANGS.map((l) => l.code)).toEqual(["zh", "zh-TW", "en", "ja", "ko", "es", "fr", "de", "pt", "ru"]);
  expect(Object.keys(CATALOGUE).sort()).toEqual(LANGS.map((l) => l.code).sort());
  expect(KEYS).toHaveLength(167);
});

test.each(LANGS.map((l) => l.code))("%s has every key, no other, and no empty text", (lang) => {
  const table = CATALOGUE[lang];
  expect(Object.keys(table).sort()).toEqual(KEYS);
  for (const [key, text] of Object.entries(table)) {
    expect(text.trim(), key).not.toBe("");
    expect(placeholders(text), key).toEqual(placeholders(zh[key as MessageKey]));
    const source = (UNSPACED.has(lang) ? zh : en)[key as MessageKey];
    expect(edgeSpaces(text), key).toEqual(edgeSpaces(source));
  }
});

test("Traditional Chinese differs from Simplified in exactly its own keys", () => {
  const differing = KEYS.filter((key) => CATALOGUE["zh-TW"][key as MessageKey] !== zh[key as MessageKey]);
  expect(differing).toEqual([...OWN_TRADITIONAL].sort());
  expect(translate("zh-TW", "nav.graph")).toBe("图谱");
  expect(translate("zh-TW", "nav.contacts")).toBe("人脈");
});

test("a key a table lacks falls back to English, and a key no table has shows as itself", () => {
  const ja = CATALOGUE.ja as Partial<Record<string, string>>;
  const kept = ja["nav.graph"];
  delete ja["nav.graph"];
  try {
    expect(translate("ja", "nav.graph")).toBe("Graph");
  } finally {
    ja["nav.graph"] = kept;
  }
  expect(translate("ja", "no.such.key" as MessageKey)).toBe("no.such.key");
  expect(translate("en", "constructor" as MessageKey)).toBe("constructor");
});

test.each<[text: string, values: Record<string, string | number> | undefined, expected: string]>([
  ["{n} contacts", { n: 3 }, "3 contacts"],
  ["共 {n} 位", { n: 0 }, "共 0 位"],
  ["{n} contacts", undefined, "{n} contacts"],
  ["{n} contacts", { m: 1 }, "{n} contacts"],
  ["{n} of {n}, {total}", { n: 2 }, "2 of 2, {total}"],
  // One name after another: a value may bring in a placeholder that a later name fills.
  ["{b}", { b: "{a}", a: "x" }, "x"],
  ["{a}", { b: "x", a: "{b}" }, "{b}"],
])("fills %j with %j", (text, values, expected) => {
  expect(fillPlaceholders(text, values)).toBe(expected);
});

test("the encrypted-account notice reads exactly so in Simplified Chinese and English", () => {
  expect(translate("zh", "sealed.notice")).toBe("此账户已开启端到端加密，只能在已解锁的桌面设备上查看和编辑。");
  expect(translate("en", "sealed.notice")).toBe(
    "This account is end-to-end encrypted. It can be read and edited only on a desktop device where it is unlocked.",
  );
});

test("translate fills placeholders", () => {
  expect(translate("en", "contacts.total", { n: 12 })).toBe("12 contacts");
  expect(translate("zh", "contacts.total", { n: 12 })).toBe("共 12 位");
});
