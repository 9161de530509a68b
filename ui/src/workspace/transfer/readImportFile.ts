// A picked file, read for the import dialog: contact rows, a CSV table whose columns still need
// meanings, a backup, or the reason it cannot be read.
import type { AllRows } from "../../data/dataSource";
import { readBackup } from "./backup";
import { decodeFile } from "../../cards/charsets";
import { readCsv, type CsvTable } from "./csvImport";
import { formatOf } from "./fileAccess";
import type { ImportRow, ParseFailure, Skipped } from "../../cards/importRow";
import { readVcard, type ReadProgress } from "../../cards/vcardImport";

export type ReadFile =
  | { kind: "vcard"; rows: ImportRow[]; skipped: Skipped[] }
  | { kind: "csv"; table: CsvTable }
  | { kind: "backup"; rows: AllRows; exportedAt: string }
  | { kind: "error"; error: ParseFailure };

/** Reads a file whole; a long vCard read tells `progress` how far it has come. */
export function readImportFile(name: string, buffer: ArrayBuffer, progress?: ReadProgress): ReadFile {
  const bytes = new Uint8Array(buffer);
  // vCards are read from their bytes, since each value may name its own charset.
  switch (formatOf(name, decodeFile(bytes.subarray(0, 256)))) {
    case "vcard": {
      const r = readVcard(bytes, progress);
      return r.ok ? { kind: "vcard", rows: r.rows, skipped: r.skipped } : { kind: "error", error: r.error };
    }
    case "backup": {
      const r = readBackup(decodeFile(bytes));
      return r.ok ? { kind: "backup", rows: r.rows, exportedAt: r.exportedAt } : { kind: "error", error: r.error };
    }
    case "csv": {
      const r = readCsv(decodeFile(bytes));
      return r.ok ? { kind: "csv", table: r.table } : { kind: "error", error: r.error };
    }
  }
}
