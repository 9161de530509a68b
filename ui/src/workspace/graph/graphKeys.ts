// The map from the keyboard: the drawn contacts in a row, strongest first, walked with the arrows.

/**
 * Where a key moves the active contact among `count`, from `at` (-1 for none yet); null for a key
 * that does not move it. The walk stops at either end rather than jumping round.
 */
export function stepTo(count: number, at: number, key: string): number | null {
  if (count === 0) return null;
  const last = count - 1;
  switch (key) {
    case "ArrowRight":
    case "ArrowDown":
      return at < 0 ? 0 : Math.min(at + 1, last);
    case "ArrowLeft":
    case "ArrowUp":
      return at < 0 ? last : Math.max(at - 1, 0);
    case "Home":
      return 0;
    case "End":
      return last;
    default:
      return null;
  }
}

/** The id a contact's entry in the list has, for aria-activedescendant. */
export const entryId = (contactId: string) => `graph-entry-${contactId}`;
