import { ContactAvatar } from "../ContactAvatar";
import { shownName } from "../contactLook";
import type { PaletteRow } from "./paletteRules";

/** One result: a contact with its avatar and company, or a command with its hint. */
export function PaletteRowView({
  row,
  index,
  highlighted,
  catColor,
  onHover,
  onChoose,
}: {
  row: PaletteRow;
  index: number;
  highlighted: boolean;
  catColor: Readonly<Record<string, string>>;
  onHover: () => void;
  onChoose: () => void;
}) {
  return (
    <div
      id={`palette-row-${index}`}
      data-row={index}
      role="option"
      aria-selected={highlighted}
      className={`palette-row${highlighted ? " on" : ""}`}
      onMouseMove={onHover}
      onClick={onChoose}
    >
      {row.kind === "contact" ? (
        <>
          <ContactAvatar contact={row.contact} catColor={catColor} className="palette-avatar" />
          <span className="palette-main">{shownName(row.contact.name)}</span>
          {row.contact.company && <span className="palette-side">{row.contact.company}</span>}
        </>
      ) : (
        <>
          <span className="palette-command-icon">⌘</span>
          <span className="palette-main">{row.command.label}</span>
          {row.command.hint && <span className="palette-side">{row.command.hint}</span>}
        </>
      )}
    </div>
  );
}
