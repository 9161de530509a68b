import { Icon } from "../../ui/Icon";
import { ContactAvatar } from "../ContactAvatar";
import { shownName } from "../contactLook";
import type { PaletteRow } from "./paletteRules";

/** One result: a contact with its avatar and company, or a command with its hint and shortcut. */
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
      aria-disabled={row.kind === "command" && !row.command.enabled ? true : undefined}
      aria-keyshortcuts={(row.kind === "command" && row.command.ariaKeys) || undefined}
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
          <span className="palette-command-icon">
            {row.command.icon && <Icon name={row.command.icon} size={14} stroke={1.8} />}
          </span>
          <span className="palette-main">{row.command.label}</span>
          {row.command.hint && <span className="palette-side">{row.command.hint}</span>}
          {row.command.keys && <span className="kbd keycap">{row.command.keys}</span>}
        </>
      )}
    </div>
  );
}
