// The list's table: a header pinned over rows that are drawn only around what is in view, so a
// network of any size scrolls and searches at once. One row at a time takes the keyboard focus;
// the arrows, Page keys, Home and End move it, Enter opens the contact and Space ticks it.
import { defaultRangeExtractor, useVirtualizer, type Range } from "@tanstack/react-virtual";
import { useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";

import type { Category, Contact } from "../../data/records";
import { useT } from "../../i18n";
import { PeopleRow, type RowActions } from "./PeopleRow";
import { TickBox } from "./TickBox";

export const ROW_HEIGHT = 49;
const HEADER_HEIGHT = 40;

export function PeopleTable({
  shown,
  selection,
  allShownSelected,
  categories,
  catColor,
  roomBelow,
  onHeaderToggle,
  onToggle,
  onSelect,
  onAssign,
  onCreate,
}: {
  shown: readonly Contact[];
  selection: ReadonlySet<string>;
  allShownSelected: boolean;
  categories: readonly Category[];
  catColor: Readonly<Record<string, string>>;
  /** Space after the last row, so the selection bar never hides it. */
  roomBelow: number;
  onHeaderToggle: () => void;
  onToggle: (id: string) => void;
  onSelect: (contact: Contact) => void;
  onAssign: (contactId: string, tagId: string | null) => unknown;
  onCreate: (name: string, color: string) => Promise<Category | null>;
}) {
  const { t } = useT();
  const card = useRef<HTMLDivElement>(null);
  const [focusAt, setFocusAt] = useState(0);
  const focusWanted = useRef(false);
  const active = Math.min(focusAt, shown.length - 1);

  // The focused row stays drawn wherever the list is scrolled, so the focus is never lost.
  const rangeExtractor = useCallback(
    (range: Range) => {
      const drawn = defaultRangeExtractor(range);
      if (active >= 0 && !drawn.includes(active)) drawn.push(active);
      return drawn;
    },
    [active],
  );

  // The interface is not built with the React compiler, whose memoising this warning is about.
  // eslint-disable-next-line react-hooks/incompatible-library
  const virtualizer = useVirtualizer({
    count: shown.length,
    getScrollElement: () => card.current,
    estimateSize: () => ROW_HEIGHT,
    getItemKey: (i) => shown[i]!.id,
    overscan: 4,
    // Rows on the very first render, before the card is measured.
    initialRect: { width: 0, height: window.innerHeight },
    scrollMargin: HEADER_HEIGHT,
    paddingEnd: roomBelow,
    rangeExtractor,
  });

  useEffect(() => {
    if (!focusWanted.current) return;
    focusWanted.current = false;
    card.current?.querySelector<HTMLElement>(`[data-index="${active}"]`)?.focus({ preventScroll: true });
  }, [active]);

  const actions = useMemo<RowActions>(() => {
    const moveTo = (index: number) => {
      const to = Math.max(0, Math.min(index, shown.length - 1));
      focusWanted.current = true;
      setFocusAt(to);
      virtualizer.scrollToIndex(to, { align: "auto" });
    };
    return {
      onSelect,
      onToggle,
      onAssign,
      onCreate,
      onFocusRow: setFocusAt,
      onRowKey: (e: KeyboardEvent, index: number, contact: Contact) => {
        const page = Math.max(1, Math.floor((card.current?.clientHeight ?? 0) / ROW_HEIGHT) - 1);
        const moves: Record<string, number> = {
          ArrowDown: index + 1,
          ArrowUp: index - 1,
          PageDown: index + page,
          PageUp: index - page,
          Home: 0,
          End: shown.length - 1,
        };
        if (e.key in moves) moveTo(moves[e.key]!);
        else if (e.key === "Enter") onSelect(contact);
        else if (e.key === " ") onToggle(contact.id);
        else return;
        e.preventDefault();
      },
    };
  }, [shown.length, virtualizer, onSelect, onToggle, onAssign, onCreate]);

  return (
    <div
      ref={card}
      className="people-card glass"
      role="grid"
      aria-label={t("people.grid")}
      aria-rowcount={shown.length + 1}
      aria-colcount={7}
      aria-multiselectable="true"
    >
      <div role="rowgroup" className="people-head-group">
        <div role="row" aria-rowindex={1} className="people-hrow">
          <div role="columnheader" className="cell cell-check">
            <TickBox checked={allShownSelected} label={t("people.selectAll")} onToggle={onHeaderToggle} />
          </div>
          <div role="columnheader" className="cell">
            {t("field.name")}
          </div>
          <div role="columnheader" className="cell">
            {t("people.col.roleCompany")}
          </div>
          <div role="columnheader" className="cell">
            {t("field.industry")}
          </div>
          <div role="columnheader" className="cell">
            {t("people.col.tag")}
          </div>
          <div role="columnheader" className="cell cell-count">
            {t("people.col.count")}
          </div>
          <div role="columnheader" className="cell">
            {t("people.col.strength")}
          </div>
        </div>
      </div>
      {shown.length === 0 ? (
        <p className="people-none">{t("people.none")}</p>
      ) : (
        <div role="rowgroup" className="people-rows" style={{ height: virtualizer.getTotalSize() }}>
          {virtualizer.getVirtualItems().map((item) => {
            const contact = shown[item.index]!;
            return (
              <PeopleRow
                key={contact.id}
                contact={contact}
                index={item.index}
                top={item.start - HEADER_HEIGHT}
                selected={selection.has(contact.id)}
                tabbable={item.index === active}
                categories={categories}
                catColor={catColor}
                actions={actions}
              />
            );
          })}
        </div>
      )}
    </div>
  );
}
