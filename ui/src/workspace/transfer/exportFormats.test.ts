import { describe, expect, test } from "vitest";
import { newContactRecord, type Contact } from "../../data/records";
import { backupJson, readBackup } from "./backup";
import { contactsToCsv } from "./csvExport";
import { parseCsv } from "./csvImport";
import type { ImportField, ImportRow } from "../../cards/importRow";
import { contactsToVcard } from "../../cards/vcardExport";
import { parseVcard } from "../../cards/vcardImport";

const tricky = newContactRecord({
  id: "0b7c1f7e-4d1a-4c55-9d43-2b1f8f0e8a11",
  user_id: "u",
  name: "Zoë, Martin; PhD",
  company: "Globex; R&D, Lab",
  role: "Head",
  phone: "+33 1 23 45 67 89",
  email: "zoe@globex.fr",
  city: "Lyon",
  birthday: "1980-04-12",
  notes: "line one\nline two, with; marks \\ and a tail long enough that the line has to be folded",
});
const bare = newContactRecord({ id: "b", user_id: "u", name: "李雷", company: "", role: "", phone: "" });
// Folding must count octets and never split a character, whatever the script.
const wide = newContactRecord({
  id: "c",
  user_id: "u",
  name: "😀".repeat(30),
  company: "中文公司;分部,".repeat(12),
  city: "Zürich\r\nOst",
  notes: "é".repeat(37) + "😀🎉".repeat(20) + "\r" + "x".repeat(200),
});
type Fields = Pick<ImportRow, ImportField>;
const fields = ({ name, company, role, phone, email, city, birthday, notes }: Fields) => ({
  name,
  company: company || null,
  role: role || null,
  phone: phone || null,
  email,
  city,
  birthday,
  notes,
});

describe("what goes out comes back the same", () => {
  test.each([
    ["vCard 4.0", (cs: (typeof tricky)[]) => parseVcard(contactsToVcard(cs))],
    ["CSV", (cs: (typeof tricky)[]) => parseCsv(contactsToCsv(cs))],
  ])("%s", (_, roundTrip) => {
    const back = roundTrip([tricky, bare, wide]);
    if (!back.ok) throw new Error(back.error.detail);
    // vCard writes every line break as "\n"; CSV keeps them as they were.
    const lf = (f: Fields) =>
      Object.fromEntries(Object.entries(fields(f)).map(([k, v]) => [k, v?.replace(/\r\n?/g, "\n") ?? v]));
    expect(back.rows.map(lf)).toEqual([tricky, bare, wide].map(lf));
  });

  test("vCard lines are folded at 75 octets between characters and the file says 4.0", () => {
    const text = contactsToVcard([tricky, wide]);
    expect(text).toContain("VERSION:4.0\r\n");
    const lines = text.split("\r\n");
    expect(Math.max(...lines.map((l) => new TextEncoder().encode(l).length))).toBeLessThanOrEqual(75);
    const split = /[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/;
    expect(lines.filter((l) => split.test(l))).toEqual([]);
    expect(lines.filter((l) => /^[^ ]/.test(l) && !/^[A-Z]+[;:]/.test(l))).toEqual([]);
  });

  test("the properties are written as vCard 4.0 readers expect them", () => {
    expect(contactsToVcard([tricky]).split("\r\n").slice(0, 10)).toEqual([
      "BEGIN:VCARD",
      "VERSION:4.0",
      "UID:urn:uuid:0b7c1f7e-4d1a-4c55-9d43-2b1f8f0e8a11",
      "FN:Zoë\\, Martin; PhD",
      "ORG:Globex\\; R&D\\, Lab",
      "TITLE:Head",
      "TEL;TYPE=cell;VALUE=TEXT:+33 1 23 45 67 89",
      "EMAIL:zoe@globex.fr",
      "ADR:;;;Lyon;;;",
      "BDAY;VALUE=DATE:19800412",
    ]);
  });
});

test.each([
  ['=HYPERLINK("x")', "'=HYPERLINK"],
  ["@SUM(A1)", "'@SUM"],
  ["-2+3", "'-2+3"],
])("a CSV cell %s that a spreadsheet would run is written as text", (name, start) => {
  expect(contactsToCsv([{ ...bare, name }]).split("\r\n")[1]).toContain(start);
});

test("a phone number starting with + stays as it is in CSV", () => {
  expect(contactsToCsv([tricky])).toContain(",+33 1 23 45 67 89,");
});

describe("backups", () => {
  test("read back what was written", () => {
    const rows = { contacts: [tricky], categories: [], reminders: [] };
    expect(readBackup(backupJson(rows, "2024-01-01T00:00:00.000Z"))).toEqual({
      ok: true,
      rows,
      exportedAt: "2024-01-01T00:00:00.000Z",
    });
  });

  test.each([
    ['{\n "format": "kithra-backup",\n "version": 1,\n oops\n}', 4],
    ['{"format":"other"}', 1],
    ['{"format":"kithra-backup","version":1,"contacts":[{"id":"x"}],"categories":[],"reminders":[]}', 1],
    // A time that would sort after every real one, and a field that is no value at all.
    [
      '{"format":"kithra-backup","version":1,"contacts":[{"id":"0b7c1f7e-4d1a-4c55-9d43-2b1f8f0e8a11","updated_at":"x"}],"categories":[],"reminders":[]}',
      1,
    ],
    [
      '{"format":"kithra-backup","version":1,"contacts":[],"categories":[{"id":"0b7c1f7e-4d1a-4c55-9d43-2b1f8f0e8a11","updated_at":"2024-01-01T00:00:00Z","name":{"a":1}}],"reminders":[]}',
      1,
    ],
    // Text in a number column, and an edit time far ahead that would pin the contact.
    [
      '{"format":"kithra-backup","version":1,"contacts":[{"id":"0b7c1f7e-4d1a-4c55-9d43-2b1f8f0e8a11","updated_at":"2024-01-01T00:00:00Z","strength":"abc"}],"categories":[],"reminders":[]}',
      1,
    ],
    [
      '{"format":"kithra-backup","version":1,"contacts":[{"id":"0b7c1f7e-4d1a-4c55-9d43-2b1f8f0e8a11","updated_at":"2999-01-01T00:00:00Z"}],"categories":[],"reminders":[]}',
      1,
    ],
  ])("a broken file is refused: %s", (text, line) => {
    const r = readBackup(text);
    expect(r.ok).toBe(false);
    if (!r.ok) expect(r.error.line).toBe(line);
  });
});

// Ten thousand people whose every field mixes scripts, emoji, line breaks and the characters each
// format escapes; made from a fixed seed so a failure names the same person every run.
function people(count: number) {
  let seed = 20240229;
  const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
  const pick = <T>(xs: readonly T[]) => xs[Math.floor(next() * xs.length)]!;
  const PIECES = [
    "李雷",
    "韩梅梅",
    "東京都",
    "김민수",
    "😀",
    "👩‍💻",
    "🇨🇳",
    "Zoë",
    "Ångström",
    "naïve",
    "Łódź",
    "\n",
    '"',
    "'",
    ",",
    ";",
    ":",
    "\\",
    "=",
    "+1",
    "-",
    "@",
    " ",
    "\t",
    "::",
    "&",
    "<b>",
  ];
  const text = () => {
    let t = "";
    for (let i = 0, n = 2 + Math.floor(next() * 6); i < n; i++) t += pick(PIECES);
    // Leading and trailing spaces are trimmed on import as in every other field Kithra saves.
    return `${pick(["=", "@", "+", "-", "'", "'=", "A", "中"])}${t.trim()}x`;
  };
  return Array.from({ length: count }, (_, i) =>
    newContactRecord({
      id: `id-${i}`,
      user_id: "u",
      name: text(),
      company: text(),
      role: text(),
      phone: pick(["+86 138 0013 8000", "(0221) 9999123,,200", text()]),
      email: text(),
      city: text(),
      birthday: `${1900 + (i % 120)}-${String(1 + (i % 12)).padStart(2, "0")}-${String(1 + (i % 28)).padStart(2, "0")}`,
      notes: text() + "\n" + text(),
    }),
  );
}

test.each([
  ["vCard 4.0", (cs: Contact[]) => parseVcard(contactsToVcard(cs))],
  ["CSV", (cs: Contact[]) => parseCsv(contactsToCsv(cs))],
])(
  "10,000 people go out as %s and come back field by field",
  (_, roundTrip) => {
    const sent = people(10_000);
    const back = roundTrip(sent);
    if (!back.ok) throw new Error(back.error.detail);
    expect(back.skipped).toEqual([]);
    expect(back.rows).toHaveLength(sent.length);
    expect(back.rows.map(fields)).toEqual(sent.map(fields));
  },
  60_000,
);
