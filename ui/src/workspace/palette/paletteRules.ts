// What the quick search palette lists for a query: matching contacts (the seven strongest), then
// matching commands; with no query, the commands alone.
import type { Contact } from "../../data/records";
import type { PaletteCommand } from "../commands";

export const MAX_CONTACTS = 7;

export type PaletteRow = { kind: "command"; command: PaletteCommand } | { kind: "contact"; contact: Contact };

const has = (value: string | null | undefined, q: string) => (value ?? "").toLowerCase().includes(q);

export function paletteRows(
  query: string,
  contacts: readonly Contact[],
  commands: readonly PaletteCommand[],
): PaletteRow[] {
  const q = query.trim().toLowerCase();
  const commandRows = commands
    .filter((c) => q === "" || c.label.toLowerCase().includes(q))
    .map((command): PaletteRow => ({ kind: "command", command }));
  if (q === "") return commandRows;
  const matching = contacts
    .filter((c) => has(c.name, q) || has(c.company, q))
    .sort((a, b) => b.strength - a.strength)
    .slice(0, MAX_CONTACTS)
    .map((contact): PaletteRow => ({ kind: "contact", contact }));
  return [...matching, ...commandRows];
}
