// Both sides changed one person since the last pass: each field takes the side that changed it;
// where both changed the same field differently the newer side wins, and the other value is kept
// in the notes so nothing the user typed is lost.
import { IMPORT_FIELDS, type ImportField } from "../../cards/importRow";
import type { CardFields } from "./cardText";

export interface Merged {
  fields: CardFields;
  /** The fields both sides changed differently. */
  conflicts: ImportField[];
}

const norm = (v: string | null) => (v ?? "").trim() || null;

/**
 * `base` is what both sides agreed on at the last pass; `localNewer` says which side changed last.
 * `label` names a field in the line that keeps the losing value in the notes.
 */
export function mergeFields(
  base: CardFields,
  local: CardFields,
  remote: CardFields,
  localNewer: boolean,
  label: (field: ImportField) => string,
): Merged {
  const fields = { ...base };
  const conflicts: ImportField[] = [];
  const kept: string[] = [];
  for (const f of IMPORT_FIELDS) {
    const [b, l, r] = [norm(base[f]), norm(local[f]), norm(remote[f])];
    if (l === r || r === b) fields[f] = l;
    else if (l === b) fields[f] = r;
    else {
      conflicts.push(f);
      const [win, lose] = localNewer ? [l, r] : [r, l];
      fields[f] = win;
      if (lose !== null && f !== "notes") kept.push(`${label(f)}: ${lose}`);
      else if (lose !== null) kept.push(lose);
    }
  }
  if (kept.length > 0) fields.notes = [fields.notes, ...kept].filter((n) => n !== null).join("\n");
  return { fields, conflicts };
}
