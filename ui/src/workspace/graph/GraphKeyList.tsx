// The map for the keyboard and screen readers: a list of the contacts it draws, strongest first,
// laid over the canvas. Arrow keys move between them, the map shows where, and Enter opens one.
import { useState } from "react";

import type { Contact } from "../../data/records";
import { shownName } from "../contactLook";
import { entryId, stepTo } from "./graphKeys";
import "./graphKeys.css";

export function GraphKeyList({
  contacts,
  label,
  onActive,
  onOpen,
}: {
  contacts: readonly Contact[];
  label: string;
  /** The contact the keys have moved to, to be shown on the map. */
  onActive: (contact: Contact) => void;
  onOpen: (contact: Contact) => void;
}) {
  const [active, setActive] = useState<string | null>(null);
  const at = active === null ? -1 : contacts.findIndex((c) => c.id === active);

  const moveTo = (index: number) => {
    const contact = contacts[index];
    if (!contact) return;
    setActive(contact.id);
    onActive(contact);
  };

  return (
    <div
      className="graph-keys"
      role="listbox"
      tabIndex={0}
      aria-label={label}
      aria-activedescendant={at >= 0 ? entryId(contacts[at]!.id) : undefined}
      onFocus={(e) => {
        if (e.target === e.currentTarget && at < 0) moveTo(0);
      }}
      onKeyDown={(e) => {
        if (e.key === "Enter" && at >= 0) {
          e.preventDefault();
          onOpen(contacts[at]!);
          return;
        }
        const to = stepTo(contacts.length, at, e.key);
        if (to === null) return;
        e.preventDefault();
        moveTo(to);
      }}
    >
      {contacts.map((c) => (
        <div key={c.id} id={entryId(c.id)} role="option" aria-selected={c.id === active} className="graph-entry">
          {[shownName(c.name), c.company].filter(Boolean).join(" · ")}
        </div>
      ))}
    </div>
  );
}
