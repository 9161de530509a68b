import type { Category } from "../../data/records";
import { useT } from "../../i18n";
import { BoldValue } from "../../ui/BoldValue";
import { TagPicker } from "../tags/TagPicker";

/** Floats over the list while contacts are selected: puts them all under one tag. */
export function SelectionBar({
  count,
  categories,
  catColor,
  onAssign,
  onCreate,
  onCancel,
}: {
  count: number;
  categories: readonly Category[];
  catColor: Readonly<Record<string, string>>;
  onAssign: (tagId: string) => void;
  onCreate: (name: string, color: string) => Promise<Category | null>;
  onCancel: () => void;
}) {
  const { t, parts } = useT();
  return (
    <div className="selection-bar glass-strong fade-up" role="toolbar" aria-label={t("people.bulk")}>
      <span className="selection-count">
        <BoldValue parts={parts("people.selected", { n: count }, "n")} />
      </span>
      <span className="selection-divider" />
      <span className="selection-to">{t("people.bulk.to")}</span>
      {/* No value, so no way to remove tags here: the bar only puts contacts under one. */}
      <TagPicker
        value={null}
        categories={categories}
        catColor={catColor}
        size="medium"
        onChange={(id) => id && onAssign(id)}
        onCreate={onCreate}
      />
      <button type="button" className="selection-cancel transition" onClick={onCancel}>
        {t("common.cancel")}
      </button>
    </div>
  );
}
