import { describe, expect, test } from "vitest";
import { newContactRecord } from "../../data/records";
import { backupJson, readBackup } from "./backup";
import { contactsToCsv } from "./csvExport";
import { parseCsv } from "./csvImport";
import type { ImportField, ImportRow } from "./importRow";
import { contactsToVcard } from "./vcardExport";
import { parseVcard } from "./vcardImport";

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
    const back = roundTrip([tricky, bare]);
    if (!back.ok) throw new Error(back.error.detail);
    expect(back.rows.map(fields)).toEqual([fields(tricky), fields(bare)]);
  });

  test("vCard lines are folded at 75 octets and the file says 4.0", () => {
    const text = contactsToVcard([tricky]);
    expect(text).toContain("VERSION:4.0\r\n");
    expect(Math.max(...text.split("\r\n").map((l) => new TextEncoder().encode(l).length))).toBeLessThanOrEqual(75);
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
  ])("a broken file is refused: %s", (text, line) => {
    const r = readBackup(text);
    expect(r.ok).toBe(false);
    if (!r.ok) expect(r.error.line).toBe(line);
  });
});
