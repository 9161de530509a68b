import type { Category } from "../../data/records";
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
  return (
    <div className="selection-bar glass-strong fade-up" role="toolbar" aria-label="批量归类">
      <span className="selection-count">
        已选 <b>{count}</b> 人
      </span>
      <span className="selection-divider" />
      <span className="selection-to">归类到</span>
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
        取消
      </button>
    </div>
  );
}
