// The people list: every contact, strongest first, with a search, a tag in every row and a
// selection that puts many contacts under one tag at once.
import { useCallback, useDeferredValue, useMemo, useState } from "react";

import type { Category, Contact } from "../../data/records";
import { useT } from "../../i18n";
import { Icon } from "../../ui/Icon";
import { DuplicatesList } from "../duplicates/DuplicatesList";
import { cachedKeys, findDuplicates } from "../../cards/matching";
import { PeopleTable } from "./PeopleTable";
import { clickHeader, clickRow, countLine, headerChecked, shownRows } from "./peopleRules";
import { SelectionBar } from "./SelectionBar";
import "./people.css";

const NO_CONTACTS: readonly Contact[] = [];

// Room under the last row while the selection bar floats over the list's bottom.
const BAR_ROOM = 72;

export function PeopleView({
  contacts,
  categories,
  catColor,
  onSelect,
  onAssign,
  onAssignBulk,
  onCreate,
  onImport,
  onExport,
  onMerge,
}: {
  contacts: readonly Contact[];
  categories: readonly Category[];
  catColor: Readonly<Record<string, string>>;
  onSelect: (contact: Contact) => void;
  onAssign: (contactId: string, tagId: string | null) => unknown;
  onAssignBulk: (contactIds: string[], tagId: string | null) => unknown;
  onCreate: (name: string, color: string) => Promise<Category | null>;
  /** Opens the import dialog; absent where the data source cannot import. */
  onImport?: () => void;
  /** Opens the export dialog with the selection, in the order it was made. */
  onExport?: (selected: string[] | null) => void;
  onMerge: (a: string, b: string) => void;
}) {
  const { t } = useT();
  const [dupesOpen, setDupesOpen] = useState(false);
  const [keysOf] = useState(() => cachedKeys<Contact>());
  // Matched after the list has been drawn: the rows come first, the duplicates button a moment later.
  const later = useDeferredValue(contacts, NO_CONTACTS);
  const duplicates = useMemo(() => findDuplicates(later, keysOf), [later, keysOf]);
  const [search, setSearch] = useState("");
  const [selection, setSelection] = useState<ReadonlySet<string>>(() => new Set());
  // Only the contacts or the search change the rows; hovering and selecting never do.
  const shown = useMemo(() => shownRows(contacts, search), [contacts, search]);
  const allShownSelected = useMemo(() => headerChecked(shown, selection), [shown, selection]);
  const toggle = useCallback((id: string) => setSelection((s) => clickRow(s, id)), []);

  const assignSelected = (tagId: string) => {
    // Every selected contact, shown or not, in the order they were selected.
    onAssignBulk([...selection], tagId);
    setSelection(new Set());
  };

  return (
    <div className="people">
      <header className="people-top">
        <div>
          <h1 className="people-title">{t("contacts.title")}</h1>
          <div className="people-count">{countLine(shown.length, contacts.length, t)}</div>
        </div>
        <div className="people-tools">
          {onImport && (
            <button type="button" className="people-tool" onClick={onImport}>
              {t("transfer.import")}
            </button>
          )}
          {onExport && (
            <button
              type="button"
              className="people-tool"
              onClick={() => onExport(selection.size > 0 ? [...selection] : null)}
            >
              {t("transfer.export")}
            </button>
          )}
          {duplicates.length > 0 && (
            <button
              type="button"
              className="people-dupes-open"
              aria-expanded={dupesOpen}
              onClick={() => setDupesOpen(!dupesOpen)}
            >
              {t("dupes.open", { n: duplicates.length })}
            </button>
          )}
          <label className="people-search">
            <Icon name="search" size={15} stroke={2} className="people-search-glass" />
            <input
              type="text"
              value={search}
              placeholder={t("people.search")}
              aria-label={t("people.search")}
              onChange={(e) => setSearch(e.target.value)}
            />
          </label>
        </div>
      </header>
      {dupesOpen && duplicates.length > 0 && (
        <DuplicatesList pairs={duplicates} onMerge={onMerge} onHide={() => setDupesOpen(false)} />
      )}
      <PeopleTable
        shown={shown}
        selection={selection}
        allShownSelected={allShownSelected}
        categories={categories}
        catColor={catColor}
        roomBelow={selection.size > 0 ? BAR_ROOM : 0}
        onHeaderToggle={() => setSelection(clickHeader(shown, selection))}
        onToggle={toggle}
        onSelect={onSelect}
        onAssign={onAssign}
        onCreate={onCreate}
      />
      {selection.size > 0 && (
        <SelectionBar
          count={selection.size}
          categories={categories}
          catColor={catColor}
          onAssign={assignSelected}
          onCreate={onCreate}
          onCancel={() => setSelection(new Set())}
        />
      )}
    </div>
  );
}
