// A picked file, read for the import dialog: contact rows, a CSV table whose columns still need
// meanings, a backup, or the reason it cannot be read.
import type { AllRows } from "../../data/dataSource";
import { readBackup } from "./backup";
import { readCsv, type CsvTable } from "./csvImport";
import { decodeText, formatOf } from "./fileAccess";
import type { ImportRow, ParseFailure } from "./importRow";
import { parseVcard } from "./vcardImport";

export type ReadFile =
  | { kind: "vcard"; rows: ImportRow[] }
  | { kind: "csv"; table: CsvTable }
  | { kind: "backup"; rows: AllRows; exportedAt: string }
  | { kind: "error"; error: ParseFailure };

export function readImportFile(name: string, bytes: ArrayBuffer): ReadFile {
  const text = decodeText(bytes);
  switch (formatOf(name, text)) {
    case "vcard": {
      const r = parseVcard(text);
      return r.ok ? { kind: "vcard", rows: r.rows } : { kind: "error", error: r.error };
    }
    case "backup": {
      const r = readBackup(text);
      return r.ok ? { kind: "backup", rows: r.rows, exportedAt: r.exportedAt } : { kind: "error", error: r.error };
    }
    case "csv": {
      const r = readCsv(text);
      return r.ok ? { kind: "csv", table: r.table } : { kind: "error", error: r.error };
    }
  }
}
