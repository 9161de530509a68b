// For a CSV of no known layout: which column holds which field.
import { useT } from "../../i18n";
import type { ColumnMap } from "./csvLayouts";
import { IMPORT_FIELDS } from "../../cards/importRow";

export function ColumnChooser({
  headers,
  map,
  onChange,
}: {
  headers: readonly string[];
  map: ColumnMap;
  onChange: (map: ColumnMap) => void;
}) {
  const { t } = useT();
  return (
    <fieldset className="transfer-columns">
      <legend className="transfer-caption">{t("transfer.import.columns")}</legend>
      {IMPORT_FIELDS.map((field) => (
        <label key={field} className="transfer-column">
          <span>{t(`transfer.field.${field}`)}</span>
          <select
            className="field-box"
            value={map[field][0] ?? -1}
            onChange={(e) => {
              const i = Number(e.target.value);
              onChange({ ...map, [field]: i < 0 ? [] : [i] });
            }}
          >
            <option value={-1}>{t("transfer.import.nocolumn")}</option>
            {headers.map((h, i) => (
              <option key={i} value={i}>
                {h || `#${i + 1}`}
              </option>
            ))}
          </select>
        </label>
      ))}
    </fieldset>
  );
}
