// Two contacts side by side: which one is kept, and per field which value it keeps.
import { useMemo, useState } from "react";

import type { Contact } from "../../data/records";
import { useT, type MessageKey } from "../../i18n";
import { Backdrop } from "../../ui/Backdrop";
import { defaultChoices, differs, MERGE_FIELDS, type MergeChoices, type MergeField } from "./mergeRules";
import "./duplicates.css";

/** The contact added first is kept unless the user picks the other. */
function firstAdded(a: Contact, b: Contact): Contact {
  return Date.parse(b.created_at) < Date.parse(a.created_at) ? b : a;
}

export function MergeDialog({
  pair,
  contacts,
  onMerge,
  onClose,
}: {
  pair: readonly [string, string];
  contacts: readonly Contact[];
  onMerge: (keptId: string, otherId: string, choices: MergeChoices) => void;
  onClose: () => void;
}) {
  const { t } = useT();
  const a = contacts.find((c) => c.id === pair[0]);
  const b = contacts.find((c) => c.id === pair[1]);
  const [keptId, setKeptId] = useState(() => (a && b ? firstAdded(a, b).id : pair[0]));
  const kept = keptId === a?.id ? a : b;
  const other = keptId === a?.id ? b : a;
  const defaults = useMemo(() => (kept && other ? defaultChoices(kept, other) : null), [kept, other]);
  const [picked, setPicked] = useState<Partial<MergeChoices>>({});
  if (!a || !b || !kept || !other || !defaults) return null;
  const choices: MergeChoices = { ...defaults, ...picked };
  const shown = MERGE_FIELDS.filter((f) => (a[f] ?? "").trim() !== "" || (b[f] ?? "").trim() !== "");

  const keep = (id: string) => {
    setKeptId(id);
    setPicked({});
  };
  // Which side a column's value is, seen from the contact being kept.
  const sideOf = (c: Contact) => (c.id === kept.id ? "kept" : "other");

  const cell = (c: Contact, field: MergeField) => {
    const value = (c[field] ?? "").trim();
    const chosen = choices[field] === sideOf(c);
    if (!differs(a, b, field)) return <div className="merge-value same">{value}</div>;
    return (
      <button
        type="button"
        role="radio"
        aria-checked={chosen}
        aria-label={`${t(`field.${field}` as MessageKey)}: ${value || t("merge.empty")}`}
        className={`merge-value choice${chosen ? " chosen" : ""}${value ? "" : " empty"}`}
        onClick={() => setPicked({ ...picked, [field]: sideOf(c) })}
      >
        {value || t("merge.empty")}
      </button>
    );
  };

  const column = (c: Contact) => (
    <label className={`merge-keep${c.id === kept.id ? " kept" : ""}`}>
      <input type="radio" name="merge-keep" checked={c.id === kept.id} onChange={() => keep(c.id)} />
      {t("merge.keep")}
    </label>
  );

  return (
    <Backdrop onClose={onClose}>
      <div className="dialog merge glass-strong fade-up" role="dialog" aria-modal="true" aria-label={t("merge.title")}>
        <div className="dialog-head">
          <h2 className="dialog-title">{t("merge.title")}</h2>
          <button type="button" className="dialog-close" aria-label={t("merge.cancel")} onClick={onClose}>
            ✕
          </button>
        </div>
        <div className="merge-grid">
          <div />
          {column(a)}
          {column(b)}
          {shown.map((field) => (
            <div className="merge-row" role="radiogroup" aria-label={t(`field.${field}` as MessageKey)} key={field}>
              <div className="merge-caption">{t(`field.${field}` as MessageKey)}</div>
              {cell(a, field)}
              {cell(b, field)}
            </div>
          ))}
        </div>
        <p className="merge-note">{t("merge.note")}</p>
        <div className="merge-actions">
          <button type="button" className="merge-cancel" onClick={onClose}>
            {t("merge.cancel")}
          </button>
          <button type="button" className="merge-do gold-fill" onClick={() => onMerge(kept.id, other.id, choices)}>
            {t("merge.do")}
          </button>
        </div>
      </div>
    </Backdrop>
  );
}
