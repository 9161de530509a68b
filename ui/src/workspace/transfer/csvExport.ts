// Contacts as CSV, one row each, with a header this importer (and spreadsheets) read back.
import Papa from "papaparse";

import type { Contact } from "../../data/records";

export const CSV_HEADERS = ["Name", "Company", "Role", "Phone", "E-mail", "City", "Birthday", "Notes"];

// A spreadsheet would run a cell starting with = or @ (or + and - unless it is a phone number) as a
// formula; such cells get a leading apostrophe, which spreadsheets show as plain text.
const FORMULA = /^[=@\t\r]|^[+-](?![\d\s().-]*$)/;

export function contactsToCsv(contacts: readonly Contact[]): string {
  const rows = contacts.map((c) => [c.name, c.company, c.role, c.phone, c.email, c.city, c.birthday, c.notes]);
  return Papa.unparse(
    { fields: CSV_HEADERS, data: rows.map((r) => r.map((v) => v ?? "")) },
    { escapeFormulae: FORMULA, newline: "\r\n" },
  );
}
