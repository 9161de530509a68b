import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, test } from "vitest";
import { birthdayOf } from "./birthday";
import { parseVcard } from "./vcardImport";

const fixture = (name: string) => readFileSync(resolve(import.meta.dirname, "fixtures", name), "utf8");

describe("parseVcard", () => {
  test("vCard 3.0, two cards", () => {
    const r = parseVcard(fixture("contacts-3.0.vcf"));
    expect(r).toEqual({
      ok: true,
      rows: [
        {
          line: 1,
          name: "Ann Lee",
          company: "Acme Ltd",
          role: "Engineer",
          phone: "+86 138 0013 8000",
          email: "ann@acme.com",
          city: "Beijing",
          birthday: "1985-04-12",
          notes: "Met at the expo",
        },
        {
          line: 14,
          name: "Bo Chen",
          company: null,
          role: null,
          phone: "555 0100",
          email: null,
          city: null,
          birthday: "1990-01-02",
          notes: null,
        },
      ],
    });
  });

  test("vCard 2.1 as phones export it: bare types, quoted-printable text in its charset, a photo left out", () => {
    const r = parseVcard(fixture("contacts-2.1.vcf"));
    expect(r).toEqual({
      ok: true,
      rows: [
        {
          line: 1,
          name: "李雷",
          company: "北京科技",
          role: "Engineer",
          phone: "+86 139 0000 1111",
          email: "lei@example.cn",
          city: "北京",
          birthday: "1992-08-15",
          notes: "第一行\n第二行, with comma",
        },
        {
          line: 19,
          name: "José Martín",
          company: "Caf; Bar",
          role: null,
          phone: "+34 91 123 45 67,,200",
          email: "jose@example.es",
          city: null,
          birthday: null,
          notes: null,
        },
      ],
    });
  });

  test("vCard 4.0 with folded lines and escaped characters", () => {
    const r = parseVcard(fixture("contacts-4.0.vcf"));
    if (!r.ok) throw new Error(r.error.detail);
    expect(r.rows[0]).toEqual({
      line: 1,
      name: "Zoë Martin, PhD",
      company: "Globex; Research",
      role: "Head of Research and Development for the Northern European Region and Associated Territories",
      phone: "+33-1-23-45-67-89",
      email: "zoe@globex.example",
      city: "Lyon",
      birthday: null,
      notes:
        "First line\nsecond line, with comma; and semicolon and a long tail that goes past seventy-five octets so it must be folded",
    });
    expect(r.rows[1]).toMatchObject({
      name: "李雷",
      company: "北京科技",
      phone: "+86 139 0000 1111",
      birthday: "1992-08-15",
    });
  });

  test.each([
    ["BEGIN:VCARD\nVERSION:3.0\nFN:Ann\nBDAY:1992-08-1PHOTO;X:/9j\nEND:VCARD\n", { name: "Ann", birthday: null }],
    ["BEGIN:VCARD\nVERSION:4.0\nFN:Bo\nBDAY;VALUE=date-and-or-time:O;\nEND:VCARD\n", { name: "Bo", birthday: null }],
  ])("a birthday ical.js cannot read is dropped, the person kept: %j", (text, row) => {
    const r = parseVcard(text);
    expect(r.ok && r.rows[0]).toMatchObject(row);
  });

  test.each([
    ["malformed.vcf", { line: 8, detail: 'invalid line (no token ";" or ":") "THIS LINE HAS NO COLON"' }],
    ["BEGIN:VCARD\nVERSION:4.0\nFN:A\n", { line: 1, detail: "BEGIN:VCARD without END:VCARD" }],
    ["BEGIN:VCARD\nFN:A\nEND:VCARD\nhello\n", { line: 4, detail: "text outside BEGIN:VCARD … END:VCARD" }],
    ["", { line: 1, detail: "no BEGIN:VCARD found" }],
  ])("%s is refused, naming the line", (input, error) => {
    const text = input.endsWith(".vcf") ? fixture(input) : input;
    expect(parseVcard(text)).toEqual({ ok: false, error });
  });
});

describe("birthdayOf", () => {
  test.each([
    ["1985-04-12", "1985-04-12"],
    ["19850412", "1985-04-12"],
    ["1985-4-2", "1985-04-02"],
    ["4/12/1980", "1980-04-12"],
    ["12.04.1980", "1980-04-12"],
    ["1985-04-12T00:00:00Z", "1985-04-12"],
    ["--04-12", null],
    ["0/0/00", null],
    ["1985-02-30", null],
    ["", null],
  ])("%s → %s", (input, expected) => {
    expect(birthdayOf(input)).toBe(expected);
  });
});
