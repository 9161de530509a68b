// The open palette: one field that finds contacts and commands, chosen by keys or the mouse.
import { useEffect, useMemo, useReducer, useRef, type KeyboardEvent } from "react";

import type { Contact } from "../../data/records";
import { useT } from "../../i18n";
import { Backdrop } from "../../ui/Backdrop";
import { Icon } from "../../ui/Icon";
import { PaletteRowView } from "./PaletteRowView";
import { choosable, CLOSED, paletteRows, paletteStep, type PaletteCommand } from "./paletteRules";
import "./palette.css";

export function PaletteBox({
  contacts,
  catColor,
  commands,
  onSelectContact,
  onClose,
}: {
  contacts: readonly Contact[];
  catColor: Readonly<Record<string, string>>;
  commands: readonly PaletteCommand[];
  onSelectContact: (contact: Contact) => void;
  onClose: () => void;
}) {
  const { t } = useT();
  const [{ query, highlight }, dispatch] = useReducer(paletteStep, CLOSED);
  const rows = useMemo(() => paletteRows(query, contacts, commands), [query, contacts, commands]);
  const list = useRef<HTMLDivElement>(null);
  const field = useRef<HTMLInputElement>(null);

  useEffect(() => {
    field.current?.focus();
  }, []);

  useEffect(() => {
    list.current?.querySelector(`[data-row="${highlight}"]`)?.scrollIntoView({ block: "nearest" });
  }, [highlight]);

  const choose = (i: number) => {
    const row = rows[i];
    if (!choosable(row)) return;
    if (row.kind === "command") row.command.run();
    else onSelectContact(row.contact);
    onClose();
  };

  const keys = (e: KeyboardEvent) => {
    if (e.key === "ArrowDown") dispatch({ type: "down", rows: rows.length });
    else if (e.key === "ArrowUp") dispatch({ type: "up", rows: rows.length });
    else if (e.key === "Enter" && !e.nativeEvent.isComposing) choose(highlight);
    else return;
    e.preventDefault();
  };

  return (
    <Backdrop onClose={onClose} className="palette-backdrop">
      <div
        className="palette glass-strong fade-up"
        role="dialog"
        aria-modal="true"
        aria-label={t("shell.search")}
        // Pressing anywhere in the box leaves the keys in the field.
        onMouseDown={(e) => e.target !== field.current && e.preventDefault()}
      >
        <div className="palette-head">
          <Icon name="search" size={16} stroke={2} className="palette-glass" />
          <input
            ref={field}
            className="palette-field"
            value={query}
            placeholder={t("palette.search")}
            aria-label={t("palette.search")}
            role="combobox"
            aria-expanded="true"
            aria-controls="palette-rows"
            aria-activedescendant={rows.length > 0 ? `palette-row-${highlight}` : undefined}
            onChange={(e) => dispatch({ type: "type", query: e.target.value })}
            onKeyDown={keys}
          />
          <span className="kbd keycap">ESC</span>
        </div>
        <div className="palette-list" id="palette-rows" role="listbox" aria-label={t("palette.results")} ref={list}>
          {rows.length === 0 ? (
            <div className="palette-none">{t("palette.none")}</div>
          ) : (
            rows.map((row, i) => (
              <PaletteRowView
                key={row.kind === "command" ? `c:${row.command.id}` : row.contact.id}
                row={row}
                index={i}
                highlighted={i === highlight}
                catColor={catColor}
                onHover={() => i !== highlight && dispatch({ type: "hover", index: i })}
                onChoose={() => choose(i)}
              />
            ))
          )}
        </div>
      </div>
    </Backdrop>
  );
}
