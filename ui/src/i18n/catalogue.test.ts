import { expect, test } from "vitest";
import { CATALOGUE, fillPlaceholders, placeholderNames, translate } from "./catalogue";
import { en } from "./en";
import { LANGS } from "./langs";
import type { MessageKey } from "./messages";
import { zh } from "./zh";
import { zhTW } from "./zh-TW";

const KEYS = Object.keys(zh).sort();

// The keys of the first catalogue for which Traditional Chinese shows the Simplified text.
const SIMPLIFIED_IN_TRADITIONAL = [
  "nav.graph",
  "nav.insights",
  "brand.tagline",
  "shell.search",
  "shell.refresh",
  "shell.refreshing",
  "shell.signedin",
  "shell.localmode",
  "shell.loading",
  "shell.signin",
  "empty.desc",
  "empty.new",
  "empty.refresh",
  "sync.title",
  "sync.mode.cloud",
  "sync.cloud.desc",
  "sync.pending",
  "sync.now",
  "sync.syncing",
  "sync.e2ee",
  "sync.e2ee.enable",
  "sync.e2ee.unlock",
  "contacts.searchph",
  "contacts.empty",
  "contacts.total",
  "insights.maintain",
  "login.signup",
  "login.email",
  "login.password",
  "login.going",
  "login.create",
  "login.creating",
  "login.toSignup",
  "login.toLogin",
  "login.hint",
  "login.backLocal",
];

// Characters that only Simplified Chinese writes so (Traditional writes them otherwise): a
// Traditional text holding one shows its reader a Simplified word.
const SIMPLIFIED_ONLY = [
  ..."与业个临为么于云仅从会传体关内册写决准创删务动协双发号后启图坚处备复够对导将并广应开异强归当录彻态总户护择换据数断无时暂机来标档检没点爱状电码确离稳筛签简类紧线终经结给络维综编网职联脉脑补视认让议讯记讳设证识试话该语误请读谁谱败账资转较辑输辞过还这连选邮里销锁错闭问间阅阔隐静页项频额验",
];

// Sentence pieces joined on screen carry their own spaces; Chinese and Japanese need none.
const edgeSpaces = (text: string) => [/^\s/.test(text), /\s$/.test(text)];
const UNSPACED = new Set(["zh", "zh-TW", "ja"]);

test("the switcher lists the ten languages in order, each with a table", () => {
  expect(LANGS.map((l) => l.code)).toEqual(["zh", "zh-TW", "en", "ja", "ko", "es", "fr", "de", "pt", "ru"]);
  expect(Object.keys(CATALOGUE).sort()).toEqual(LANGS.map((l) => l.code).sort());
  expect(KEYS).toHaveLength(457);
});

test.each(LANGS.map((l) => l.code))("%s has every key, no other, and no empty text", (lang) => {
  const table = CATALOGUE[lang];
  expect(Object.keys(table).sort()).toEqual(KEYS);
  for (const [key, text] of Object.entries(table)) {
    expect(text.trim(), key).not.toBe("");
    expect(placeholderNames(text), key).toEqual(placeholderNames(zh[key as MessageKey]));
    const source = (UNSPACED.has(lang) ? zh : en)[key as MessageKey];
    expect(edgeSpaces(text), key).toEqual(edgeSpaces(source));
  }
});

test("Traditional Chinese shows Simplified only where the first catalogue says so, and its own text elsewhere", () => {
  expect(SIMPLIFIED_IN_TRADITIONAL).toHaveLength(36);
  for (const key of SIMPLIFIED_IN_TRADITIONAL) expect(zhTW[key as MessageKey], key).toBe(zh[key as MessageKey]);
  const simplified = KEYS.filter((key) => !SIMPLIFIED_IN_TRADITIONAL.includes(key)).flatMap((key) => {
    const found = SIMPLIFIED_ONLY.filter((ch) => zhTW[key as MessageKey].includes(ch));
    return found.length > 0 ? [`${key}: ${found.join("")}`] : [];
  });
  expect(simplified).toEqual([]);
  // The characters are the ones the Simplified texts really use.
  expect(SIMPLIFIED_ONLY.filter((ch) => Object.values(zh).some((text) => text.includes(ch))).length).toBeGreaterThan(
    90,
  );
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
