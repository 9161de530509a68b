// CSV files to import rows. Papa Parse reads the file; the header decides the layout, and for
// other files the user's column choices do. A row that cannot be read is left out and named with
// its line; the rest of the file is read all the same.
import Papa from "papaparse";

import { birthdayOf } from "../../cards/birthday";
import { unguard } from "./csvExport";
import {
  detectLayout,
  guessFromValues,
  headerLineIndex,
  isHeaderless,
  type ColumnMap,
  type LayoutName,
} from "./csvLayouts";
import {
  cleanText,
  emptyRow,
  excerpt,
  IMPORT_FIELDS,
  isPerson,
  type ImportField,
  type ImportRow,
  type ParseFailure,
  type ParseResult,
  type Skipped,
} from "../../cards/importRow";

/** A CSV file read into cells, before any column is given a meaning. */
export interface CsvTable {
  headers: string[];
  rows: string[][];
  /** The file line where each row starts. */
  lines: number[];
  layout: LayoutName;
  map: ColumnMap;
  /** What joins several values in one cell, where the layout does that: the first value is kept. */
  joins: string | null;
  /** Rows left out, with why. */
  skipped: Skipped[];
  /** The file had no header: every row is a person, and `headers` are empty. */
  headerless: boolean;
}

export type CsvReadResult = { ok: true; table: CsvTable } | { ok: false; error: ParseFailure };

/** Start offsets of lines, to turn a character position into a line number. */
function lineStarts(text: string): number[] {
  const starts = [0];
  for (let i = text.indexOf("\n"); i >= 0; i = text.indexOf("\n", i + 1)) starts.push(i + 1);
  return starts;
}

function lineAt(starts: number[], offset: number): number {
  let lo = 0;
  let hi = starts.length - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (starts[mid]! <= offset) lo = mid;
    else hi = mid - 1;
  }
  return lo + 1;
}

/** Papa Parse's reading of `body` (which starts at `base` in the whole text), row by row. */
function parseRows(
  body: string,
  base: number,
  delimiter: string | undefined,
  row: (cells: string[], start: number, quoteFault: "none" | "invalid" | "missing", delimiter: string) => boolean,
) {
  let rowStart = 0;
  Papa.parse<string[]>(body, {
    delimiter,
    newline: "\n",
    skipEmptyLines: "greedy",
    step(result, parser) {
      const start = base + rowStart;
      rowStart = result.meta.cursor;
      const fault = result.errors.some((e) => e.code === "MissingQuotes")
        ? "missing"
        : result.errors.some((e) => e.type === "Quotes")
          ? "invalid"
          : "none";
      if (!row(result.data, start, fault, result.meta.delimiter)) parser.abort();
    },
  });
}

// After this many quotes that never close, the rest of the file is read line by line, so that a
// file full of them is still read in one pass.
const RESTARTS = 2;

export function readCsv(input: string): CsvReadResult {
  // One kind of line end, so that CR CR LF, lone CRs and mixed files read like any other.
  const text = input.replace(/^\uFEFF/, "").replace(/\r\r\n|\r\n|\r/g, "\n");
  const starts = lineStarts(text);
  const cells: string[][] = [];
  const lines: number[] = [];
  const skipped: Skipped[] = [];
  const shown = (offset: number) =>
    excerpt(text.slice(offset, Math.min(text.indexOf("\n", offset) >>> 0, offset + 200)));
  let delimiter: string | undefined;

  const take = (row: string[], at: number, fault: "none" | "invalid" | "missing", used: string) => {
    delimiter ??= used;
    // A row's start as Papa Parse gives it may sit on the empty lines skipped before it.
    let start = at;
    while (text.charCodeAt(start) === 10) start++;
    if (fault === "none") {
      cells.push(row);
      lines.push(lineAt(starts, start));
    } else skipped.push({ line: lineAt(starts, start), reason: "quote", text: shown(start) });
    return fault !== "missing";
  };

  let from = starts[headerLineIndex(text.split("\n", 50))] ?? 0;
  for (let restarts = 0; from < text.length; restarts++) {
    let broken = -1;
    if (restarts > RESTARTS) {
      const line = lineAt(starts, from);
      const end = starts[line] ?? text.length;
      if (text.slice(from, end).trim() !== "") {
        parseRows(text.slice(from, end), from, delimiter, (row, _, fault, used) => take(row, from, fault, used));
      }
      from = end;
      continue;
    }
    parseRows(text.slice(from), from, delimiter, (row, start, fault, used) => {
      if (fault === "missing") broken = start;
      return take(row, start, fault, used);
    });
    if (broken < 0) break;
    // A quote that never closes took the rest of the file into its cell: leave out its first line
    // and read on from the next.
    from = starts[lineAt(starts, broken)] ?? text.length;
  }

  if (cells.length === 0) return { ok: false, error: { line: 1, detail: "the file is empty", reason: "empty" } };
  // Some programs write no header: then every row is a person, and the columns are guessed from
  // the first one's values.
  const headerless = isHeaderless(cells[0]!);
  const headers = headerless ? cells[0]!.map(() => "") : cells[0]!;
  const first = headerless ? 0 : 1;
  const rows: string[][] = [];
  const rowLines: number[] = [];
  cells.slice(first).forEach((r, i) => {
    const line = lines[i + first]!;
    if (r.length > headers.length && r.slice(headers.length).some((c) => c.trim() !== "")) {
      skipped.push({ line, reason: "fields", text: `${r.length}/${headers.length}` });
    } else {
      rows.push(r);
      rowLines.push(line);
    }
  });
  skipped.sort((a, b) => a.line - b.line);
  const { layout, map, joins } = headerless
    ? { layout: "other" as const, map: guessFromValues(cells[0]!), joins: null }
    : detectLayout(headers);
  return { ok: true, table: { headers, rows, lines: rowLines, layout, map, joins, skipped, headerless } };
}

// A month in the middle column may be written out, as some address books let people type it.
const MONTHS = ["jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"];
const monthNumber = (v: string) => {
  const i = MONTHS.indexOf(v.slice(0, 3).toLowerCase());
  return i >= 0 && /^[a-z]+\.?$/i.test(v) ? String(i + 1) : v;
};

/** Year, month and day from three cells, as a date text birthdayOf reads. */
const fromParts = ([year, month, day]: (string | null)[]) => {
  const values = [year, month && monthNumber(month), day];
  return values.every((v) => v && /^\d+$/.test(v)) ? values.join("-") : null;
};

/** Each row as a person, the columns read as `map` says. */
export function csvRows(table: CsvTable, map: ColumnMap = table.map): ImportRow[] {
  const out: ImportRow[] = [];
  const { joins } = table;
  table.rows.forEach((cells, i) => {
    const row = emptyRow(table.lines[i] ?? 0);
    const cell = (c: number, field: ImportField) => {
      const v = cells[c];
      return cleanText(unguard((joins && field !== "notes" ? v?.split(joins)[0] : v) ?? ""));
    };
    for (const field of IMPORT_FIELDS) {
      const values = map[field].map((c) => cell(c, field));
      const filled = values.filter((v): v is string => v !== null);
      if (field === "name") row.name = cleanText(filled.join(" "));
      else if (field === "birthday" && values.length === 3) row.birthday = fromParts(values);
      else row[field] = filled[0] ?? null;
    }
    if (!row.name && map.wholeName) row.name = map.wholeName.map((c) => cell(c, "name")).find(Boolean) ?? null;
    if (!row.name && map.nameParts) row.name = cleanText(map.nameParts.map((c) => cell(c, "name") ?? "").join(" "));
    row.birthday = birthdayOf(row.birthday);
    if (isPerson(row)) out.push(row);
  });
  return out;
}

export function parseCsv(text: string): ParseResult {
  const read = readCsv(text);
  return read.ok ? { ok: true, rows: csvRows(read.table), skipped: read.table.skipped } : read;
}
