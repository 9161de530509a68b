import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, test } from "vitest";
import { birthdayOf } from "./birthday";
import type { ImportRow, Skipped } from "./importRow";
import { parseVcard, readVcard } from "./vcardImport";

const fixture = (name: string) =>
  readFileSync(resolve(import.meta.dirname, "../workspace/transfer/fixtures", name), "utf8");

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
      skipped: [],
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
      skipped: [],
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
  ])("a birthday that is no date is dropped, the person kept: %j", (text, row) => {
    const r = parseVcard(text);
    expect(r.ok && r.rows[0]).toMatchObject(row);
  });

  test.each<[string, string[], Skipped[]]>([
    ["malformed.vcf", ["Good Card"], [{ line: 8, reason: "line", text: "THIS LINE HAS NO COLON" }]],
    ["BEGIN:VCARD\nVERSION:4.0\nFN:A\n", [], [{ line: 1, reason: "end", text: "" }]],
    ["BEGIN:VCARD\nFN:A\nEND:VCARD\nhello\nworld\n", ["A"], [{ line: 4, reason: "outside", text: "hello" }]],
    [
      "BEGIN:VCARD\nFN:A\nBEGIN:VCARD\nFN:B\nEND:VCARD\nBEGIN:VCARD\nFN:C\nEND:VCARD\n",
      ["B", "C"],
      [{ line: 1, reason: "end", text: "" }],
    ],
    [
      "BEGIN:VCARD\nFN:A\n;x=y:1\nEND:VCARD\nBEGIN:VCARD\nFN:B\nEND:VCARD",
      ["B"],
      [{ line: 3, reason: "line", text: ";x=y:1" }],
    ],
  ])("%j: the faulty card or text is left out, naming its line, and the rest is read", (input, names, skipped) => {
    const r = parseVcard(input.endsWith(".vcf") ? fixture(input) : input);
    if (!r.ok) throw new Error(r.error.detail);
    expect(r.rows.map((row) => row.name)).toEqual(names);
    expect(r.skipped).toEqual(skipped);
  });

  test("a file with no card at all is refused", () => {
    expect(parseVcard("hello\n")).toEqual({
      ok: false,
      error: { line: 1, detail: "no BEGIN:VCARD found", reason: "novcard" },
    });
    expect(parseVcard("")).toEqual({
      ok: false,
      error: { line: 1, detail: "no BEGIN:VCARD found", reason: "novcard" },
    });
  });
});

// One card, written the way the byte-level variants below change it.
const CARD = [
  "BEGIN:VCARD",
  "VERSION:3.0",
  "N:Lee;Ann;;;",
  "FN:Ann Lee",
  "ORG:Acme Ltd;Sales",
  "TEL;TYPE=CELL:+86 138 0013 8000",
  "EMAIL;TYPE=INTERNET:ann@acme.com",
  "ADR;TYPE=HOME:;;12 Long Rd;Beijing;;100000;China",
  "BDAY:1985-04-12",
  "END:VCARD",
];
const ANN = {
  name: "Ann Lee",
  company: "Acme Ltd",
  phone: "+86 138 0013 8000",
  email: "ann@acme.com",
  city: "Beijing",
  birthday: "1985-04-12",
};
const ascii = (text: string) => Uint8Array.from(text, (c) => c.charCodeAt(0));
const concat = (...parts: (Uint8Array | string)[]) =>
  new Uint8Array(parts.flatMap((p) => [...(typeof p === "string" ? new TextEncoder().encode(p) : p)]));
const utf16 = (text: string, bigEndian: boolean, mark: boolean) => {
  const out: number[] = mark ? (bigEndian ? [0xfe, 0xff] : [0xff, 0xfe]) : [];
  for (let i = 0; i < text.length; i++) {
    const u = text.charCodeAt(i);
    out.push(...(bigEndian ? [u >> 8, u & 0xff] : [u & 0xff, u >> 8]));
  }
  return new Uint8Array(out);
};

describe("readVcard reads the files phones and mail programs write", () => {
  test.each<[string, Uint8Array]>([
    ["CR LF", ascii(CARD.join("\r\n"))],
    ["LF", ascii(CARD.join("\n"))],
    ["a lone CR", ascii(CARD.join("\r"))],
    ["CR CR LF", ascii(CARD.join("\r\r\n"))],
    ["mixed", ascii(CARD.map((l, i) => l + ["\r\n", "\n", "\r", "\r\r\n"][i % 4]).join(""))],
    ["blank lines between", ascii(CARD.join("\r\n\r\n"))],
    ["UTF-8 with a byte-order mark", concat(new Uint8Array([0xef, 0xbb, 0xbf]), CARD.join("\r\n"))],
    ["UTF-16LE with a byte-order mark", utf16(CARD.join("\r\n"), false, true)],
    ["UTF-16BE with a byte-order mark", utf16(CARD.join("\r\n"), true, true)],
    ["UTF-16LE without a byte-order mark", utf16(CARD.join("\r\n"), false, false)],
    ["UTF-16BE without a byte-order mark", utf16(CARD.join("\r\n"), true, false)],
    [
      "a bare BASE64 parameter on a folded photo",
      ascii(
        [
          ...CARD.slice(0, 9),
          "PHOTO;BASE64:/9j/4AAQSkZJRgABAQAAAQABAAD",
          " /2wBDAAMCAgICAgMCAgIDAwMD",
          "END:VCARD",
        ].join("\r\n"),
      ),
    ],
    [
      "2.1 base64 lines that are not indented, ended by a blank line",
      ascii(
        [
          ...CARD.slice(0, 9),
          "PHOTO;ENCODING=BASE64;JPEG:/9j/4AAQSkZJRgABAQAAAQABAAD",
          "/2wBDAAMCAgICAgMCAgIDAwMD",
          "",
          "END:VCARD",
        ]
          .join("\r\n")
          .replace("VERSION:3.0", "VERSION:2.1"),
      ),
    ],
  ])("%s", (_, bytes) => {
    const r = readVcard(bytes);
    if (!r.ok) throw new Error(r.error.detail);
    expect(r.skipped).toEqual([]);
    expect(r.rows).toHaveLength(1);
    expect(r.rows[0]).toMatchObject(ANN);
  });

  test("a fold inside a multi-byte character joins the bytes before they are decoded", () => {
    const name = new TextEncoder().encode("FN:李雷 Zoë");
    // Split 李 after its first byte and ë after its first byte.
    const bytes = concat(
      "BEGIN:VCARD\r\nVERSION:4.0\r\n",
      name.subarray(0, 4),
      "\r\n ",
      name.subarray(4, 12),
      "\r\n\t",
      name.subarray(12),
      "\r\nEND:VCARD\r\n",
    );
    const r = readVcard(bytes);
    expect(r.ok && r.rows.map((row) => row.name)).toEqual(["李雷 Zoë"]);
  });

  // Each name written in its charset's bytes, checked against what the charset means.
  test.each<[string, number[], string]>([
    ["Shift_JIS", [0x8e, 0x52, 0x93, 0x63, 0x91, 0xbe, 0x98, 0x59], "山田太郎"],
    ["EUC-JP", [0xbb, 0xb3, 0xc5, 0xc4], "山田"],
    ["Windows-1251", [0xc8, 0xe2, 0xe0, 0xed], "Иван"],
    ["KOI8-R", [0xe9, 0xd7, 0xc1, 0xce], "Иван"],
    ["GB2312", [0xc0, 0xee, 0xc0, 0xd7], "李雷"],
    ["GBK", [0xd5, 0xc5, 0xce, 0xb0], "张伟"],
    ["GB18030", [0xd5, 0xc5, 0xce, 0xb0], "张伟"],
    ["Big5", [0xb3, 0xaf, 0xa4, 0x6a, 0xa4, 0xe5], "陳大文"],
    ["EUC-KR", [0xb1, 0xe8, 0xb9, 0xce, 0xbc, 0xf6], "김민수"],
    ["ISO-8859-2", [0xa3, 0xf3, 0x64, 0xbc], "Łódź"],
    ["Windows-1250", [0xa3, 0xf3, 0x64, 0x9f], "Łódź"],
    ["ISO-8859-7", [0xc1, 0xe8, 0xde, 0xed, 0xe1], "Αθήνα"],
    ["Windows-1253", [0xc1, 0xe8, 0xde, 0xed, 0xe1], "Αθήνα"],
  ])("CHARSET=%s on 8-bit values, in 2.1 and 3.0", (charset, name, expected) => {
    for (const version of ["2.1", "3.0"]) {
      const bytes = concat(
        `BEGIN:VCARD\r\nVERSION:${version}\r\nFN;CHARSET=${charset}:`,
        new Uint8Array(name),
        `\r\nNOTE;CHARSET=${charset};ENCODING=QUOTED-PRINTABLE:`,
        name.map((b) => "=" + b.toString(16).toUpperCase()).join(""),
        "\r\nEND:VCARD\r\n",
      );
      const r = readVcard(bytes);
      expect(r.ok && r.rows.map((row) => [row.name, row.notes])).toEqual([[expected, expected]]);
    }
  });

  test.each<[string, string, Partial<ImportRow>]>([
    [
      "a company card with empty name fields is named by its organisation",
      "N:;;;;\nFN:\nORG:Globex Corp;Sales",
      { name: "Globex Corp", company: "Globex Corp" },
    ],
    ["a card with only a nickname is named by it", "NICKNAME:Bobby,Rob", { name: "Bobby" }],
    ["a name only in N, CJK: family name first without spaces", "N:李;雷;;;", { name: "李雷" }],
    [
      "a name only in N, with lists",
      "N:Stevenson;John;Philip,Paul;Dr.;Jr.,M.D.,A.C.P.",
      { name: "Dr. John Philip Paul Stevenson Jr., M.D., A.C.P." },
    ],
    [
      "a preferred phone and e-mail go first",
      "FN:A\nTEL:1\nTEL;TYPE=pref:2\nEMAIL:a@x\nEMAIL;PREF=1:b@x",
      { phone: "2", email: "b@x" },
    ],
    [
      "a 4.0 phone as a tel: URI and an e-mail as mailto:",
      "FN:A\nTEL;VALUE=uri:tel:+1-555-0100\nEMAIL:mailto:a@x.org",
      { phone: "+1-555-0100", email: "a@x.org" },
    ],
    [
      "grouped properties",
      "FN:A\nitem1.EMAIL;type=INTERNET:a@x.org\nitem1.X-ABLabel:_$!<Other>!$_",
      { email: "a@x.org" },
    ],
    [
      "escapes in text",
      "FN:A\\, B\nNOTE:one\\ntwo\\; three\\\\ four \\: five",
      { name: "A, B", notes: "one\ntwo; three\\ four : five" },
    ],
    ["several notes are kept together", "FN:A\nNOTE:first\nNOTE:second", { notes: "first\nsecond" }],
    [
      "a quoted parameter with ; and :",
      'FN:A\nADR;LABEL="1 Main St;\\nSpringfield: IL";TYPE=home:;;1 Main St;Springfield;IL;;',
      { city: "Springfield" },
    ],
  ])("%s", (_, lines, row) => {
    const r = parseVcard(`BEGIN:VCARD\nVERSION:3.0\n${lines}\nEND:VCARD\n`);
    if (!r.ok) throw new Error(r.error.detail);
    expect(r.rows[0]).toMatchObject(row);
  });

  test("2.1: quoted-printable soft breaks, one left before an empty line or before END:VCARD", () => {
    const text = [
      "BEGIN:VCARD",
      "VERSION:2.1",
      "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=C3=91=C3=91=",
      "=C3=91",
      "ORG;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=C3=91=",
      "",
      "NOTE;ENCODING=QUOTED-PRINTABLE:a=0D=0Ab=",
      "END:VCARD",
      "BEGIN:VCARD",
      "VERSION:2.1",
      "FN:Next",
      "END:VCARD",
    ].join("\r\n");
    const r = parseVcard(text);
    if (!r.ok) throw new Error(r.error.detail);
    expect(r.rows.map((row) => [row.name, row.company, row.notes])).toEqual([
      ["ÑÑÑ", "Ñ", "a\nb"],
      ["Next", null, null],
    ]);
    expect(r.skipped).toEqual([]);
  });

  test("2.1: a fold keeps its white space; an AGENT's card inside a card belongs to the agent", () => {
    const text = [
      "BEGIN:VCARD",
      "VERSION:2.1",
      "FN:Ann",
      "NOTE:two",
      " words",
      "AGENT:",
      "BEGIN:VCARD",
      "VERSION:2.1",
      "FN:Agent Smith",
      "END:VCARD",
      "TEL:555",
      "END:VCARD",
    ].join("\r\n");
    const r = parseVcard(text);
    if (!r.ok) throw new Error(r.error.detail);
    expect(r.rows.map((row) => [row.name, row.notes, row.phone])).toEqual([["Ann", "two words", "555"]]);
    expect(r.skipped).toEqual([]);
  });

  test("a charset no decoder knows reads the value as if none were named", () => {
    const r = readVcard(concat("BEGIN:VCARD\nFN;CHARSET=x-unknown:Zoë\nEND:VCARD\n"));
    expect(r.ok && r.rows[0]?.name).toBe("Zoë");
  });

  test("a file in Windows-1252 without any CHARSET", () => {
    const r = readVcard(concat("BEGIN:VCARD\nFN:Jos", new Uint8Array([0xe9]), "\nEND:VCARD\n"));
    expect(r.ok && r.rows[0]?.name).toBe("José");
  });
});

describe("birthdayOf", () => {
  test.each([
    ["1985-04-12", "1985-04-12"],
    ["19850412", "1985-04-12"],
    ["1985-4-2", "1985-04-02"],
    ["4/12/1980", "1980-04-12"],
    ["12.04.1980", "1980-04-12"],
    ["20/01/1991", "1991-01-20"],
    ["01/20/1991", "1991-01-20"],
    ["20-01-1991", "1991-01-20"],
    ["13/13/1991", null],
    ["20/01/91", null],
    ["1985-04-12T00:00:00Z", "1985-04-12"],
    ["--04-12", null],
    ["0/0/00", null],
    ["1985-02-30", null],
    ["", null],
  ])("%s → %s", (input, expected) => {
    expect(birthdayOf(input)).toBe(expected);
  });
});
