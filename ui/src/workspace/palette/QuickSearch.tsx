import type { Contact } from "../../data/records";
import type { PaletteCommand } from "./paletteRules";
import { PaletteBox } from "./PaletteBox";

/** The quick search palette: draws nothing while closed; each opening starts afresh. */
export function QuickSearch({
  open,
  ...props
}: {
  open: boolean;
  contacts: readonly Contact[];
  catColor: Readonly<Record<string, string>>;
  commands: readonly PaletteCommand[];
  onSelectContact: (contact: Contact) => void;
  onClose: () => void;
}) {
  return open ? <PaletteBox {...props} /> : null;
}
