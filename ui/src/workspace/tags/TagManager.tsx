// The tag manager: rename, recolour, delete and create tags, with how many contacts carry each.
import { useState } from "react";

import type { Category, CategoryPatch } from "../../data/records";
import { useT } from "../../i18n";
import { Backdrop } from "../../ui/Backdrop";
import { ColourDots } from "./ColourDots";
import { DEFAULT_TAG_COLOR } from "./tagRules";
import { TagManagerRow } from "./TagManagerRow";
import "./tags.css";

export function TagManager({
  categories,
  counts,
  onClose,
  onUpdate,
  onDelete,
  onCreate,
}: {
  categories: readonly Category[];
  counts: Readonly<Record<string, number>>;
  onClose: () => void;
  onUpdate: (id: string, patch: CategoryPatch) => void;
  onDelete: (id: string) => void;
  onCreate: (name: string, color: string) => void;
}) {
  const { t } = useT();
  const [colourRow, setColourRow] = useState<string | null>(null);
  const [confirmRow, setConfirmRow] = useState<string | null>(null);
  const [draft, setDraft] = useState("");
  const [colour, setColour] = useState<string>(DEFAULT_TAG_COLOR);

  const create = () => {
    const name = draft.trim();
    if (!name) return;
    // The new tag shows at once; the field is ready for the next.
    onCreate(name, colour);
    setDraft("");
  };

  return (
    <Backdrop onClose={onClose}>
      <div
        className="dialog manager glass-strong fade-up"
        role="dialog"
        aria-modal="true"
        aria-label={t("shell.managecats")}
      >
        <div className="dialog-head">
          <h2 className="dialog-title">{t("shell.managecats")}</h2>
          <button type="button" className="dialog-close" aria-label={t("common.close")} onClick={onClose}>
            ✕
          </button>
        </div>
        {categories.length === 0 ? (
          <p className="manager-none">{t("tags.manager.none")}</p>
        ) : (
          <ul className="manager-list">
            {categories.map((tag) => (
              <TagManagerRow
                key={tag.id}
                tag={tag}
                count={counts[tag.id] ?? 0}
                colourOpen={colourRow === tag.id}
                confirming={confirmRow === tag.id}
                onColourOpen={(open) => setColourRow(open ? tag.id : null)}
                onConfirming={(on) => setConfirmRow(on ? tag.id : null)}
                onUpdate={onUpdate}
                onDelete={onDelete}
              />
            ))}
          </ul>
        )}
        <div className="manager-create">
          <ColourDots count={6} chosen={colour} size="small" onChoose={setColour} />
          <input
            className="field-box manager-create-name"
            value={draft}
            placeholder={t("tags.manager.placeholder")}
            aria-label={t("tags.manager.placeholder")}
            onChange={(e) => setDraft(e.target.value)}
            onKeyDown={(e) => e.key === "Enter" && !e.nativeEvent.isComposing && create()}
          />
          <button
            type="button"
            className="manager-create-button gold-fill"
            disabled={draft.trim() === ""}
            onClick={create}
          >
            {t("tags.manager.create")}
          </button>
        </div>
      </div>
    </Backdrop>
  );
}
