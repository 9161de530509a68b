// How a contact is drawn wherever it appears in a list: its avatar and its name.
import { tint } from "../theme/contactColours";

/** The avatar's letter: the name's first character (a whole code point), or "·" without a name. */
export function avatarInitial(name: string | null): string {
  const first = name ? name.codePointAt(0) : undefined;
  return first === undefined ? "·" : String.fromCodePoint(first);
}

/** The name as listed, or "—" without one. */
export function shownName(name: string | null): string {
  return name || "—";
}

/** The avatar's fill: lit from a point 35% across and 30% down, fading to the colour at 60%. */
export function avatarFill(colour: string): string {
  return `radial-gradient(circle at 35% 30%, ${colour}, ${tint(colour, 60)})`;
}
