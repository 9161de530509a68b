// CSV files to import rows. Papa Parse reads the file; the header decides the layout, and for
// other files the user's column choices do.
import Papa from "papaparse";

import { birthdayOf } from "./birthday";
import { detectLayout, headerLineIndex, type ColumnMap, type LayoutName } from "./csvLayouts";
import {
  cleanText,
  emptyRow,
  IMPORT_FIELDS,
  isPerson,
  type ImportRow,
  type ParseFailure,
  type ParseResult,
} from "./importRow";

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

export function readCsv(input: string): CsvReadResult {
  const text = input.replace(/^\uFEFF/, "");
  const skipped = headerLineIndex(text.split(/\r?\n/, 50));
  const starts = lineStarts(text);
  const body = text.slice(starts[skipped] ?? 0);
  const offset = starts[skipped] ?? 0;

  const cells: string[][] = [];
  const lines: number[] = [];
  let failure: ParseFailure | null = null;
  let rowStart = 0;
  Papa.parse<string[]>(body, {
    skipEmptyLines: "greedy",
    step(result, parser) {
      const at = offset + rowStart;
      rowStart = result.meta.cursor;
      const fault = result.errors.find((e) => e.type === "Quotes" || e.type === "Delimiter");
      if (fault) {
        failure = { line: lineAt(starts, at), detail: fault.message };
        parser.abort();
        return;
      }
      cells.push(result.data);
      lines.push(lineAt(starts, at));
    },
  });
  if (failure) return { ok: false, error: failure };
  if (cells.length === 0) return { ok: false, error: { line: 1, detail: "the file is empty" } };
  const headers = cells[0] ?? [];
  const rows = cells.slice(1);
  const rowLines = lines.slice(1);
  const long = rows.findIndex((r) => r.length > headers.length && r.slice(headers.length).some((c) => c.trim() !== ""));
  if (long >= 0) {
    const detail = `${rows[long]!.length} fields where the header has ${headers.length}`;
    return { ok: false, error: { line: rowLines[long]!, detail } };
  }
  const { layout, map, joins } = detectLayout(headers);
  return { ok: true, table: { headers, rows, lines: rowLines, layout, map, joins } };
}

/** Each row as a person, the columns read as `map` says. */
export function csvRows(table: CsvTable, map: ColumnMap = table.map): ImportRow[] {
  const out: ImportRow[] = [];
  const { joins } = table;
  table.rows.forEach((cells, i) => {
    const row = emptyRow(table.lines[i] ?? 0);
    for (const field of IMPORT_FIELDS) {
      const cell = (c: number) => (joins && field !== "notes" ? cells[c]?.split(joins)[0] : cells[c]);
      const values = map[field].map((c) => cleanText(cell(c))).filter((v): v is string => v !== null);
      row[field] = field === "name" ? cleanText(values.join(" ")) : (values[0] ?? null);
    }
    row.birthday = birthdayOf(row.birthday);
    if (isPerson(row)) out.push(row);
  });
  return out;
}

export function parseCsv(text: string): ParseResult {
  const read = readCsv(text);
  return read.ok ? { ok: true, rows: csvRows(read.table), skipped: [] } : read;
}
