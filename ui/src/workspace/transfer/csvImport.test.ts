import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, test } from "vitest";
import { csvRows, parseCsv, readCsv } from "./csvImport";
import { emptyMap } from "./csvLayouts";
import { IMPORT_FIELDS, type ImportRow } from "./importRow";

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

test.each([
  ["malformed.csv", { line: 3, detail: "Quoted field unterminated" }],
  ["Name,E-mail\nAnn,a@x.org\nBo,b@x.org,extra\n", { line: 3, detail: "3 fields where the header has 2" }],
  ["", { line: 1, detail: "the file is empty" }],
])("%s is refused, naming the line", (input, error) => {
  expect(parseCsv(input.endsWith(".csv") ? fixture(input) : input)).toEqual({ ok: false, error });
});
