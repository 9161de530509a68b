// A full backup as one JSON file, and reading one back. What restoring may change is decided by
// the data source (a row is only written where it is missing or older locally).
import type { AllRows } from "../../data/dataSource";
import { checkRestoreRows } from "../../data/restoreCheck";
import type { ParseFailure } from "../../cards/importRow";

export const BACKUP_FORMAT = "kithra-backup";
export const BACKUP_VERSION = 1;

/** The rows of a backup: every synced table's live rows, under the table's list name. */
export type BackupRows = AllRows;

export type Backup = {
  format: typeof BACKUP_FORMAT;
  version: number;
  exported_at: string;
} & BackupRows;

export function backupJson(rows: BackupRows, now: string): string {
  const backup: Backup = { format: BACKUP_FORMAT, version: BACKUP_VERSION, exported_at: now, ...rows };
  return JSON.stringify(backup, null, 1);
}

export type BackupResult = { ok: true; rows: BackupRows; exportedAt: string } | { ok: false; error: ParseFailure };

/** The line of a character position, for JSON errors that give one. */
function lineOf(text: string, position: number): number {
  return text.slice(0, position).split("\n").length;
}

export function readBackup(text: string, now: number = Date.now()): BackupResult {
  let data: unknown;
  try {
    data = JSON.parse(text);
  } catch (e) {
    const message = e instanceof Error ? e.message : String(e);
    const at = message.match(/position (\d+)/);
    const line = message.match(/line (\d+)/);
    return {
      ok: false,
      error: { line: line ? Number(line[1]) : at ? lineOf(text, Number(at[1])) : 1, detail: message },
    };
  }
  const b = data as Partial<Backup> | null;
  if (!b || b.format !== BACKUP_FORMAT) {
    return { ok: false, error: { line: 1, detail: "not a Kithra backup", reason: "notbackup" } };
  }
  if (typeof b.version !== "number" || b.version > BACKUP_VERSION) {
    const version = String(b.version);
    const detail = `backup version ${version} is newer than this Kithra`;
    return { ok: false, error: { line: 1, detail, reason: "newer", value: version } };
  }
  // Checked whole before anything is written: one bad row refuses the file.
  const checked = checkRestoreRows(b, now);
  if (!checked.ok) return { ok: false, error: { line: 1, detail: checked.detail } };
  return { ok: true, rows: checked.rows, exportedAt: typeof b.exported_at === "string" ? b.exported_at : "" };
}
