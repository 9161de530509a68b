import type { Category, CategoryPatch } from "../../data/records";
import { useT } from "../../i18n";
import { ColourDots } from "./ColourDots";
import { renamedTo, tagDisplayName } from "./tagRules";
import { tint } from "../../theme/contactColours";

/** One tag in the manager: its colour, its name field, its count and its delete. */
export function TagManagerRow({
  tag,
  count,
  colourOpen,
  confirming,
  onColourOpen,
  onConfirming,
  onUpdate,
  onDelete,
}: {
  tag: Category;
  count: number;
  colourOpen: boolean;
  confirming: boolean;
  /** Opens or closes this row's colour choice (opening it closes any other). */
  onColourOpen: (open: boolean) => void;
  onConfirming: (confirming: boolean) => void;
  onUpdate: (id: string, patch: CategoryPatch) => void;
  onDelete: (id: string) => void;
}) {
  const { t } = useT();
  const shown = tagDisplayName(tag, t);
  return (
    <li className="manager-row">
      <div className="manager-line">
        <button
          type="button"
          className="manager-dot"
          style={{ background: tag.color, boxShadow: `0 0 8px ${tint(tag.color, 53)}` }}
          aria-label={t("tags.colour")}
          aria-expanded={colourOpen}
          onClick={() => onColourOpen(!colourOpen)}
        />
        {/* Filled once: a name changed elsewhere shows when the manager opens again. */}
        <input
          className="manager-name"
          defaultValue={shown}
          aria-label={t("tags.name")}
          onBlur={(e) => {
            const name = renamedTo(tag, e.currentTarget.value, t);
            if (name !== null) onUpdate(tag.id, { name });
            else if (e.currentTarget.value.trim() === "") e.currentTarget.value = shown;
          }}
        />
        <span className="manager-count">{t("tags.count", { n: count })}</span>
        {confirming ? (
          <span className="manager-confirm">
            <button
              type="button"
              className="manager-confirm-yes"
              onClick={() => {
                onConfirming(false);
                onDelete(tag.id);
              }}
            >
              {t("tags.delete.confirm")}
            </button>
            <button type="button" className="manager-link" onClick={() => onConfirming(false)}>
              {t("common.cancel")}
            </button>
          </span>
        ) : (
          <button type="button" className="manager-link" onClick={() => onConfirming(true)}>
            {t("tags.delete")}
          </button>
        )}
      </div>
      {colourOpen && (
        <div className="manager-colours">
          <ColourDots
            chosen={tag.color}
            size="large"
            ring="space-600"
            onChoose={(color) => {
              onUpdate(tag.id, { color });
              onColourOpen(false);
            }}
          />
        </div>
      )}
    </li>
  );
}
