// What the quick search palette lists for a query: matching contacts (the seven strongest), then
// matching commands; with no query, the commands alone. And how its highlight moves.
import type { Contact } from "../../data/records";
import type { ActionView } from "../actions/actionViews";
import { strongestMatches } from "../contactOrder";

export const MAX_CONTACTS = 7;

/** A command the palette offers: one of the registry's actions. */
export type PaletteCommand = ActionView;

export type PaletteRow = { kind: "command"; command: PaletteCommand } | { kind: "contact"; contact: Contact };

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
  const matching = strongestMatches(contacts, q, MAX_CONTACTS).map((contact): PaletteRow => ({
    kind: "contact",
    contact,
  }));
  return [...matching, ...commandRows];
}

/** Whether choosing `row` does anything: a missing row or a disabled command does not. */
export function choosable(row: PaletteRow | undefined): row is PaletteRow {
  return row !== undefined && (row.kind === "contact" || row.command.enabled);
}

/** The palette's own state: what is typed and which row is highlighted. */
export interface PaletteState {
  query: string;
  highlight: number;
}

export type PaletteEvent =
  | { type: "open" }
  | { type: "type"; query: string }
  | { type: "down" | "up"; rows: number }
  | { type: "hover"; index: number };

export const CLOSED: PaletteState = { query: "", highlight: 0 };

/**
 * Opening and every change of the query highlight the first row; the arrows stop at the ends; the
 * pointer highlights the row it moves onto.
 */
export function paletteStep(state: PaletteState, event: PaletteEvent): PaletteState {
  switch (event.type) {
    case "open":
      return CLOSED;
    case "type":
      return { query: event.query, highlight: 0 };
    case "down":
      return { ...state, highlight: Math.max(0, Math.min(state.highlight + 1, event.rows - 1)) };
    case "up":
      return { ...state, highlight: Math.max(0, state.highlight - 1) };
    case "hover":
      return { ...state, highlight: event.index };
  }
}
