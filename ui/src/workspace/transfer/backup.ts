// A full backup as one JSON file, and reading one back. What restoring may change is decided by
// the data source (a row is only written where it is missing or older locally).
import {
  CATEGORY_COLUMNS,
  CONTACT_COLUMNS,
  REMINDER_COLUMNS,
  type Category,
  type Contact,
  type Reminder,
} from "../../data/records";

export const BACKUP_FORMAT = "kithra-backup";
export const BACKUP_VERSION = 1;

export interface Backup {
  format: typeof BACKUP_FORMAT;
  version: number;
  exported_at: string;
  contacts: Contact[];
  categories: Category[];
  reminders: Reminder[];
}

export interface BackupRows {
  contacts: Contact[];
  categories: Category[];
  reminders: Reminder[];
}

export function backupJson(rows: BackupRows, now: string): string {
  const backup: Backup = { format: BACKUP_FORMAT, version: BACKUP_VERSION, exported_at: now, ...rows };
  return JSON.stringify(backup, null, 1);
}

export type BackupResult =
  { ok: true; rows: BackupRows; exportedAt: string } | { ok: false; error: { line: number; detail: string } };

/** The line of a character position, for JSON errors that give one. */
function lineOf(text: string, position: number): number {
  return text.slice(0, position).split("\n").length;
}

const isText = (v: unknown) => typeof v === "string" && v.length > 0;
// Restoring compares these times as text, so only the form Kithra writes is taken: anything else
// could sort after every real time and write over newer rows.
const isTime = (v: unknown) => typeof v === "string" && /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}/.test(v);
const isCell = (v: unknown) => v === null || v === undefined || typeof v === "string" || typeof v === "number";

/** What is wrong with a list of rows, checked whole before anything is written; null when nothing. */
function checkRows(list: unknown, key: string, columns: readonly string[], what: string): string | null {
  if (!Array.isArray(list)) return `"${what}" is not a list`;
  for (const [i, r] of list.entries()) {
    const row = r as Record<string, unknown> | null;
    if (typeof row !== "object" || row === null || !isText(row[key]) || !isTime(row.updated_at)) {
      return `${what} #${i + 1} has no ${key} or updated_at`;
    }
    const bad = columns.find((c) => !isCell(row[c]));
    if (bad) return `${what} #${i + 1}: "${bad}" is neither text nor a number`;
  }
  return null;
}

export function readBackup(text: string): BackupResult {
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
  if (!b || b.format !== BACKUP_FORMAT) return { ok: false, error: { line: 1, detail: "not a Kithra backup" } };
  if (typeof b.version !== "number" || b.version > BACKUP_VERSION) {
    return { ok: false, error: { line: 1, detail: `backup version ${String(b.version)} is newer than this Kithra` } };
  }
  const fault =
    checkRows(b.contacts, "id", CONTACT_COLUMNS, "contacts") ??
    checkRows(b.categories, "id", CATEGORY_COLUMNS, "categories") ??
    checkRows(b.reminders, "contact_id", REMINDER_COLUMNS, "reminders");
  if (fault) return { ok: false, error: { line: 1, detail: fault } };
  const rows = { contacts: b.contacts!, categories: b.categories!, reminders: b.reminders! };
  return { ok: true, rows, exportedAt: typeof b.exported_at === "string" ? b.exported_at : "" };
}
