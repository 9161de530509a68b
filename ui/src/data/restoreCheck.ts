// Rows from a backup, checked whole against the local tables before any of them is written: each
// column's type, ids, times, text, and what the cloud takes. A row that passes here can be stored
// and synchronised; one that does not is named, with its field, and nothing is restored.
import type { AllRows } from "./dataSource";
import { SYNCED_TABLES, type Column } from "./tables";
/**
 * The most one row may weigh as JSON text. The cloud takes request bodies up to 64 MiB; sealed,
 * a row's fields grow by a third (base64), and a push sends it with others: one row may not come
 * near the limit on its own.
 */
export const MAX_ROW_BYTES = 16 * 1024 * 1024;
/** How far ahead of this device's clock a time may lie: another device's clock may run fast. */
export const CLOCK_SKEW_MS = 24 * 60 * 60 * 1000;

type Check =
  | { kind: "id" } // the row's own id: a UUID, as Kithra makes them
  | { kind: "ref" } // another row's id, or null
  | { kind: "owner" } // text or null: a restored row becomes the restoring user's anyway
  | { kind: "text" }
  | { kind: "int"; min: number; max: number }
  | { kind: "time"; required: boolean }
  | { kind: "live" }; // deleted_at: a backup holds only rows that are not deleted

/** How a value of a column is checked, from what the column holds. */
function checkOf(c: Column): Check {
  switch (c.kind) {
    case "id":
    case "ref":
    case "owner":
    case "text":
      return { kind: c.kind };
    case "colour":
      return { kind: "text" };
    case "int":
    case "flag":
      return { kind: "int", min: c.min ?? 0, max: c.max ?? 0 };
    case "time":
      return { kind: "time", required: false };
    case "updated":
      return { kind: "time", required: true };
    case "deleted":
      return { kind: "live" };
  }
}

/** The lists of a backup, by the name the file gives them, with the column that names a row. */
const LISTS = SYNCED_TABLES.map((t) => ({
  list: t.list,
  key: t.key,
  checks: Object.fromEntries(Object.entries<Column>(t.columns).map(([name, c]) => [name, checkOf(c)])),
}));

export type RestoreCheck = { ok: true; rows: AllRows } | { ok: false; detail: string };

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;
const INSTANT =
  /^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,9}))?)?(?:(Z)|([+-])(\d{2})(?::?(\d{2}))?)$/i;

/** A value as the fault names it: short, and quoted the way the file has it. */
function shown(value: unknown): string {
  const text = typeof value === "string" ? JSON.stringify(value) : String(JSON.stringify(value) ?? value);
  return text.length > 40 ? `${text.slice(0, 37)}…` : text;
}

/** Where the first lone surrogate of a text is, or -1 when it is well-formed UTF-16. */
export function loneSurrogateAt(text: string): number {
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c >= 0xd800 && c <= 0xdbff) {
      const next = text.charCodeAt(i + 1);
      if (next >= 0xdc00 && next <= 0xdfff) i++;
      else return i;
    } else if (c >= 0xdc00 && c <= 0xdfff) return i;
  }
  return -1;
}

/** The instant an ISO 8601 time with a zone names, or null when it names none (30 February, 25:00). */
export function instantOf(text: string): number | null {
  const m = INSTANT.exec(text);
  if (!m) return null;
  const [y, mo, d, h, mi, s] = [1, 2, 3, 4, 5, 6].map((i) => Number(m[i] ?? 0)) as [
    number,
    number,
    number,
    number,
    number,
    number,
  ];
  const ms = m[7] ? Number(`0.${m[7]}`) * 1000 : 0;
  if (mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || s > 59) return null;
  const at = new Date(0);
  at.setUTCFullYear(y, mo - 1, d);
  if (at.getUTCMonth() !== mo - 1) return null; // the day does not exist in that month
  at.setUTCHours(h, mi, s, Math.floor(ms));
  if (m[8]) return at.getTime();
  const [oh, om] = [Number(m[10]), Number(m[11] ?? 0)];
  if (oh > 23 || om > 59) return null;
  return at.getTime() - (m[9] === "-" ? -1 : 1) * (oh * 60 + om) * 60000;
}

/** What is wrong with one value, or null; `put` receives the value to store. */
function fault(check: Check, value: unknown, now: number, put: (v: unknown) => void): string | null {
  const v = value === undefined ? null : value;
  switch (check.kind) {
    case "id":
      if (typeof v !== "string" || !UUID.test(v)) return v === null ? "is missing" : `is ${shown(v)}, not an id`;
      break;
    case "ref":
      if (v !== null && (typeof v !== "string" || !UUID.test(v))) return `is ${shown(v)}, not an id`;
      break;
    case "owner":
      if (v !== null && typeof v !== "string") return `is ${shown(v)}, not text`;
      break;
    case "text": {
      if (v === null) break;
      if (typeof v !== "string") return `is ${shown(v)}, not text`;
      const lone = loneSurrogateAt(v);
      if (lone >= 0) return `holds a broken character (a lone UTF-16 surrogate) at position ${lone + 1}`;
      if (v.includes("\u0000")) return "holds a NUL character, which the cloud cannot store";
      break;
    }
    case "int":
      if (v === null) break;
      if (typeof v !== "number" || !Number.isInteger(v) || v < check.min || v > check.max) {
        return `is ${shown(v)}, not a whole number from ${check.min} to ${check.max}`;
      }
      break;
    case "time": {
      if (v === null) {
        put(null);
        return check.required ? "is missing" : null;
      }
      const at = typeof v === "string" ? instantOf(v) : null;
      if (at === null) return `is ${shown(v)}, not a time (ISO 8601 with its zone)`;
      if (at > now + CLOCK_SKEW_MS) return `is ${shown(v)}, which lies in the future`;
      put(new Date(at).toISOString());
      return null;
    }
    case "live":
      if (v !== null) return `is ${shown(v)}: a backup holds only rows that are not deleted`;
      break;
  }
  put(v);
  return null;
}

/** How a fault names its row: the list, the row's number in it, and its name where it has one. */
function rowName(list: string, index: number, row: Record<string, unknown>): string {
  const name = typeof row.name === "string" && row.name.trim() !== "" ? ` (${shown(row.name.trim())})` : "";
  return `${list} #${index + 1}${name}`;
}

const encoder = new TextEncoder();

/**
 * Checks the three lists of a backup whole. The rows it gives back hold only the known columns,
 * with every time in the form Kithra writes (UTC, milliseconds), so that times compare as text.
 */
export function checkRestoreRows(lists: Record<string, unknown>, now: number = Date.now()): RestoreCheck {
  const out: Record<string, Record<string, unknown>[]> = {};
  for (const { list, key, checks } of LISTS) {
    const rows = lists[list];
    if (!Array.isArray(rows)) return { ok: false, detail: `"${list}" is not a list` };
    const seen = new Map<unknown, number>();
    const checked: Record<string, unknown>[] = [];
    for (const [i, r] of (rows as unknown[]).entries()) {
      if (typeof r !== "object" || r === null || Array.isArray(r)) {
        return { ok: false, detail: `${list} #${i + 1} is not a row` };
      }
      const row = r as Record<string, unknown>;
      const clean: Record<string, unknown> = {};
      for (const [field, check] of Object.entries<Check>(checks)) {
        const problem = fault(check, row[field], now, (v) => (clean[field] = v));
        if (problem) return { ok: false, detail: `${rowName(list, i, row)}: "${field}" ${problem}` };
      }
      const twin = seen.get(clean[key]);
      if (twin !== undefined) {
        return { ok: false, detail: `${rowName(list, i, row)}: "${key}" repeats ${list} #${twin + 1}` };
      }
      seen.set(clean[key], i);
      const bytes = encoder.encode(JSON.stringify(clean)).length;
      if (bytes > MAX_ROW_BYTES) {
        const mb = (n: number) => `${Math.ceil(n / 1024 / 1024)} MB`;
        return {
          ok: false,
          detail: `${rowName(list, i, row)} is ${mb(bytes)}, more than the cloud takes for one row (${mb(MAX_ROW_BYTES)})`,
        };
      }
      checked.push(clean);
    }
    out[list] = checked;
  }
  return { ok: true, rows: out as unknown as AllRows };
}
