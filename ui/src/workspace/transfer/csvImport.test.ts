import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, test } from "vitest";
import { csvRows, parseCsv, readCsv } from "./csvImport";
import { emptyMap } from "./csvLayouts";
import { IMPORT_FIELDS, type ImportRow, type Skipped } from "../../cards/importRow";

const fixture = (name: string) => readFileSync(resolve(import.meta.dirname, "fixtures", name), "utf8");

// name, company, role, phone, email, city, birthday, notes
type Fields = (string | null)[];
const fields = (r: ImportRow): Fields => IMPORT_FIELDS.map((k) => r[k]);

describe("the common export layouts", () => {
  test.each<[string, string, Fields[]]>([
    [
      "google.csv",
      "google",
      [
        [
          "Ann Lee",
          "Acme Ltd",
          "Engineer",
          "+86 138 0013 8000",
          "ann@acme.com",
          "Beijing",
          "1985-04-12",
          "Met at the expo, hall 3",
        ],
        ["Bo Chen", null, null, "555 0100", null, null, null, null],
        ["Cara Diaz", "Initech", "CTO", null, "cara@initech.com", "Austin", null, "Two\nline note"],
      ],
    ],
    [
      "outlook.csv",
      "outlook",
      [
        [
          "Dan Evans",
          "Contoso",
          "Sales Manager",
          "+1 425 555 0100",
          "dan@contoso.com",
          "Redmond",
          "1980-04-12",
          "Prefers e-mail",
        ],
        ["Eve Fox", "Fabrikam", null, "+44 7700 900123", null, "London", null, null],
      ],
    ],
    [
      "linkedin.csv",
      "linkedin",
      [
        ["Gus Hall", "Hooli", "Product Lead", null, "gus@hall.io", null, null, null],
        ["Ida Jones", "Pied Piper, Inc.", "Engineer", null, null, null, null, null],
      ],
    ],
    [
      "other.csv",
      "other",
      [
        ["Kim Park", "Umbrella", null, "+82 10 1234 5678", "kim@umbrella.kr", "Seoul", null, null],
        ["Lu Wang", null, null, null, "lu@example.cn", "Shanghai", null, null],
      ],
    ],
  ])("%s reads as %s", (file, layout, expected) => {
    const read = readCsv(fixture(file));
    if (!read.ok) throw new Error(read.error.detail);
    expect(read.table.layout).toBe(layout);
    expect(csvRows(read.table).map(fields)).toEqual(expected);
  });

  test("rows keep the line they start on, past a note above the header and a quoted line break", () => {
    const g = parseCsv(fixture("google.csv"));
    const l = parseCsv(fixture("linkedin.csv"));
    expect(g.ok && g.rows.map((r) => r.line)).toEqual([2, 3, 4]);
    expect(l.ok && l.rows.map((r) => r.line)).toEqual([5, 6]);
  });
});

test("other files are read by the columns the user chose", () => {
  const read = readCsv("A,B,C\nx@y.org,Sam,Oslo\n");
  if (!read.ok) throw new Error(read.error.detail);
  const map = { ...emptyMap(), name: [1], email: [0], city: [2] };
  expect(csvRows(read.table, map).map(fields)).toEqual([["Sam", null, null, null, "x@y.org", "Oslo", null, null]]);
});

test.each<[string, string[], Skipped[]]>([
  ["malformed.csv", ["Mia Ng", "Ola Py"], [{ line: 3, reason: "quote", text: 'Ned,"Oh,ned@y.org' }]],
  [
    "Name,E-mail\nAnn,a@x.org\nBo,b@x.org,extra\nCy,c@x.org\n",
    ["Ann", "Cy"],
    [{ line: 3, reason: "fields", text: "3/2" }],
  ],
  [
    'Name,E-mail\nA,"x\nB,"y\nC,"z\nD,d@x.org\nE,"w\nF,f@x.org\n',
    ["D", "F"],
    [2, 3, 4, 6].map((line) => ({ line, reason: "quote" as const, text: expect.any(String) as string })),
  ],
  ['Name,Notes\nA,"one\ntwo"\nB,"b"c"\nC,ok\n', ["A", "C"], [{ line: 4, reason: "quote", text: 'B,"b"c"' }]],
])("%j: a row that cannot be read is left out, naming its line, and the rest is read", (input, names, skipped) => {
  const r = parseCsv(input.endsWith(".csv") ? fixture(input) : input);
  if (!r.ok) throw new Error(r.error.detail);
  expect(r.rows.map((row) => row.name)).toEqual(names);
  expect(r.skipped).toEqual(skipped);
});

test("an empty file is refused", () => {
  expect(parseCsv("")).toEqual({ ok: false, error: { line: 1, detail: "the file is empty", reason: "empty" } });
});

describe("the columns of other exports", () => {
  test.each<[string, string, Fields]>([
    [
      "an Outlook-like file with one Name column",
      "Name,E-mail Address,Business Phone,Job Title\nAnn Lee,ann@x.org,555 0100,CTO",
      ["Ann Lee", null, "CTO", "555 0100", "ann@x.org", null, null, null],
    ],
    [
      '"Title" is the honorific where there is a "Job Title"; "Email Home" is an e-mail',
      "Title,First Name,Last Name,Job Title,Email Home,Phone Home,City Home\nMr.,Ann,Lee,CTO,ann@x.org,555,Oslo",
      ["Ann Lee", null, "CTO", "555", "ann@x.org", "Oslo", null, null],
    ],
    [
      "a plain Title is the role where nothing else is",
      "Name;Title;Company\nAnn;CTO;Acme",
      ["Ann", "Acme", "CTO", null, null, null, null, null],
    ],
    [
      "labels and phonetic names are not values",
      "Name,Phone 1 - Label,Phone 1 - Value,Phonetic Name,E-mail 1 - Type,E-mail 1 - Value\nAnn,Mobile,555,an,Home,a@x.org",
      ["Ann", null, null, "555", "a@x.org", null, null, null],
    ],
    [
      "Thunderbird: Primary Email, Display Name, a birthday in three columns",
      "First Name,Last Name,Display Name,Nickname,Primary Email,Secondary Email,Screen Name,Work Phone,Home Phone,Fax Number,Pager Number,Mobile Number,Home Address,Home Address 2,Home City,Home State,Home ZipCode,Home Country,Work Address,Work Address 2,Work City,Work State,Work ZipCode,Work Country,Job Title,Department,Organization,Web Page 1,Web Page 2,Birth Year,Birth Month,Birth Day,Custom 1,Custom 2,Custom 3,Custom 4,Notes\n" +
        ",,Globex Sales,,sales@globex.example,,,555 0101,,,,,,,,,,,,,Springfield,,,,,,Globex,,,1991,1,20,,,,,Call on Mondays",
      [
        "Globex Sales",
        "Globex",
        null,
        "555 0101",
        "sales@globex.example",
        "Springfield",
        "1991-01-20",
        "Call on Mondays",
      ],
    ],
    [
      "Thunderbird: the display name over first and last, a month written out",
      "First Name,Last Name,Display Name,Primary Email,Birth Year,Birth Month,Birth Day\n" +
        "Robert,Dole,Bob Dole,bob@x.org,1950,december,12",
      ["Bob Dole", null, null, null, "bob@x.org", null, "1950-12-12", null],
    ],
    [
      "a day-first date that cannot be month-first",
      "Name,Birthday\nAnn,20/01/1991",
      ["Ann", null, null, null, null, null, "1991-01-20", null],
    ],
    ["a file of one Name column", "Name\nAnn Lee\n", ["Ann Lee", null, null, null, null, null, null, null]],
    [
      "Kithra's own export, with cells a spreadsheet would run",
      "Name,Company,Role,Phone,E-mail,City,Birthday,Notes\n'=SUM(A1),'@acme,'-lead,+1 555,'Tis@x.org,''=x,,",
      ["=SUM(A1)", "@acme", "-lead", "+1 555", "'Tis@x.org", "'=x", null, null],
    ],
  ])("%s", (_, text, expected) => {
    const r = parseCsv(text);
    if (!r.ok) throw new Error(r.error.detail);
    expect(r.rows.map(fields)).toEqual([expected]);
  });

  test("a file without a header: every row is a person, its columns guessed from the first", () => {
    const r = readCsv("Ann Lee,Ann,Lee,+1 555 0100,ann@x.org\nBo Chen,Bo,Chen,,bo@x.org\n");
    if (!r.ok) throw new Error(r.error.detail);
    expect(r.table.layout).toBe("other");
    expect(r.table.headers).toEqual(["", "", "", "", ""]);
    expect(r.table.headerless).toBe(true);
    expect(csvRows(r.table).map((row) => [row.line, row.name, row.phone, row.email])).toEqual([
      [1, "Ann Lee", "+1 555 0100", "ann@x.org"],
      [2, "Bo Chen", null, "bo@x.org"],
    ]);
  });

  test.each([
    ["CR LF", "\r\n"],
    ["LF", "\n"],
    ["a lone CR", "\r"],
    ["CR CR LF", "\r\r\n"],
  ])("lines ending in %s, and the lines they start on", (_, eol) => {
    const text = ["Name,E-mail", "Ann,a@x.org", 'Bo,"b@x.org"', "", "Cy,c@x.org"].join(eol);
    const r = parseCsv(text);
    expect(r.ok && r.rows.map((row) => [row.name, row.email, row.line])).toEqual([
      ["Ann", "a@x.org", 2],
      ["Bo", "b@x.org", 3],
      ["Cy", "c@x.org", 5],
    ]);
  });
});
