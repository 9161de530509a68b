import { useMemo, useState } from "react";

import type { Contact } from "../../data/records";
import { useT } from "../../i18n";
import { Icon } from "../../ui/Icon";
import { ContactAvatar } from "../ContactAvatar";
import { shownName } from "../contactLook";
import { searchMatches } from "./drawn";

/** The search box over the graph: up to six matches among all contacts, strongest first. */
export function GraphSearch({
  contacts,
  catColor,
  onPick,
}: {
  contacts: readonly Contact[];
  catColor: Readonly<Record<string, string>>;
  onPick: (contact: Contact) => void;
}) {
  const { t } = useT();
  const [text, setText] = useState("");
  const matches = useMemo(() => searchMatches(contacts, text), [contacts, text]);
  return (
    <div className="graph-search">
      <label className="graph-search-box glass">
        <Icon name="search" size={15} stroke={2} />
        <input
          type="text"
          value={text}
          placeholder={t("graph.search")}
          aria-label={t("graph.search")}
          onChange={(e) => setText(e.target.value)}
        />
        {text !== "" && (
          <button
            type="button"
            className="graph-search-clear"
            aria-label={t("graph.search.clear")}
            onClick={() => setText("")}
          >
            ✕
          </button>
        )}
      </label>
      {matches.length > 0 && (
        <ul className="graph-results glass-strong fade-up" role="listbox" aria-label={t("graph.search.results")}>
          {matches.map((c) => (
            <li key={c.id} role="none">
              <button
                type="button"
                role="option"
                aria-selected={false}
                className="graph-result"
                onClick={() => {
                  setText("");
                  onPick(c);
                }}
              >
                <ContactAvatar contact={c} catColor={catColor} className="graph-result-avatar" />
                <span className="graph-result-name">{shownName(c.name)}</span>
                <span className="graph-result-strength">{c.strength}</span>
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
