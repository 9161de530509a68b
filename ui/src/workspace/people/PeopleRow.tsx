import { memo, type KeyboardEvent } from "react";

import type { Category, Contact } from "../../data/records";
import { formatNumber, useT } from "../../i18n";
import { ContactAvatar } from "../ContactAvatar";
import { shownName } from "../contactLook";
import { TagPicker } from "../tags/TagPicker";
import { roleAndCompany } from "./peopleRules";
import { StrengthBar } from "./StrengthBar";
import { TickBox } from "./TickBox";

export interface RowActions {
  onSelect: (contact: Contact) => void;
  onToggle: (id: string) => void;
  onAssign: (contactId: string, tagId: string | null) => unknown;
  onCreate: (name: string, color: string) => Promise<Category | null>;
  onFocusRow: (index: number) => void;
  onRowKey: (e: KeyboardEvent, index: number, contact: Contact) => void;
}

/** One contact of the list; a click outside its box and its tag selects the contact. */
export const PeopleRow = memo(function PeopleRow({
  contact,
  index,
  top,
  selected,
  tabbable,
  categories,
  catColor,
  actions,
}: {
  contact: Contact;
  index: number;
  /** Where the row sits in the list, in px. */
  top: number;
  selected: boolean;
  tabbable: boolean;
  categories: readonly Category[];
  catColor: Readonly<Record<string, string>>;
  actions: RowActions;
}) {
  const { t, lang } = useT();
  const name = shownName(contact.name);
  return (
    <div
      role="row"
      aria-rowindex={index + 2}
      aria-selected={selected}
      tabIndex={tabbable ? 0 : -1}
      data-index={index}
      className={`people-row${selected ? " selected" : ""}`}
      style={{ transform: `translateY(${top}px)` }}
      onClick={() => actions.onSelect(contact)}
      onFocus={(e) => e.target === e.currentTarget && actions.onFocusRow(index)}
      onKeyDown={(e) => e.target === e.currentTarget && actions.onRowKey(e, index, contact)}
    >
      {/* The box's whole cell is its own: a click there never opens the contact. */}
      <div role="gridcell" className="cell cell-check" onClick={(e) => e.stopPropagation()}>
        <TickBox
          checked={selected}
          label={t("people.select", { name })}
          focusable={false}
          onToggle={() => actions.onToggle(contact.id)}
        />
      </div>
      <div role="gridcell" className="cell cell-name">
        <ContactAvatar contact={contact} catColor={catColor} className="people-avatar" />
        <span className="people-name">{name}</span>
      </div>
      <div role="gridcell" className="cell cell-dim">
        {roleAndCompany(contact)}
      </div>
      <div role="gridcell" className="cell cell-dim">
        {contact.industry || "—"}
      </div>
      <div role="gridcell" className="cell cell-tag">
        <TagPicker
          value={contact.category_id}
          categories={categories}
          catColor={catColor}
          onChange={(tagId) => actions.onAssign(contact.id, tagId)}
          onCreate={actions.onCreate}
        />
      </div>
      <div role="gridcell" className="cell cell-count">
        {formatNumber(lang, contact.interaction_count)}
      </div>
      <div role="gridcell" className="cell">
        <StrengthBar strength={contact.strength} />
      </div>
    </div>
  );
});
