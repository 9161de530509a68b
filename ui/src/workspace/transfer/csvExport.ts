// Contacts as CSV, one row each, with a header this importer (and spreadsheets) read back.
import Papa from "papaparse";

import type { Contact } from "../../data/records";

export const CSV_HEADERS = ["Name", "Company", "Role", "Phone", "E-mail", "City", "Birthday", "Notes"];

// A spreadsheet would run a cell starting with = or @ (or + and - unless it is a phone number) as a
// formula; such cells get a leading apostrophe, which spreadsheets show as plain text. A cell that
// already starts with an apostrophe before such text gets one more, so that reading a file back
// takes off exactly the one that was added.
const FORMULA = /^[=@\t\r]|^[+-](?![\d\s().-]*$)/;
const needsGuard = (v: string): boolean => FORMULA.test(v) || (v.startsWith("'") && needsGuard(v.slice(1)));
const guard = (v: string) => (needsGuard(v) ? "'" + v : v);

/** A cell as written before the guard was added. */
export const unguard = (v: string) => (v.startsWith("'") && needsGuard(v.slice(1)) ? v.slice(1) : v);

export function contactsToCsv(contacts: readonly Contact[]): string {
  const rows = contacts.map((c) => [c.name, c.company, c.role, c.phone, c.email, c.city, c.birthday, c.notes]);
  return Papa.unparse(
    { fields: CSV_HEADERS, data: rows.map((r) => r.map((v) => guard(v ?? ""))) },
    { newline: "\r\n" },
  );
}
