// Where Tab goes inside a dialog: round and round its own controls, never out to the page behind.

/** The controls Tab may reach, before they are checked for being shown and enabled. */
export const TABBABLE =
  "a[href], button, input, select, textarea, summary, [tabindex], [contenteditable=''], [contenteditable=true]";

/**
 * The control Tab (or Shift+Tab when `backwards`) should move to from `current` among `order`, the
 * dialog's controls in tab order; null where the browser's own step stays inside.
 */
export function nextInCycle<T>(order: readonly T[], current: T | null, backwards: boolean): T | null {
  if (order.length === 0) return null;
  const first = order[0]!;
  const last = order[order.length - 1]!;
  const at = current === null ? -1 : order.indexOf(current);
  if (at === -1) return backwards ? last : first;
  if (backwards && at === 0) return last;
  if (!backwards && at === order.length - 1) return first;
  return null;
}

/** The controls in `box` that Tab reaches, in document order (positive tab indexes are not used). */
export function tabbablesIn(box: HTMLElement): HTMLElement[] {
  return [...box.querySelectorAll<HTMLElement>(TABBABLE)].filter(
    (el) =>
      el.tabIndex >= 0 &&
      !(el as HTMLButtonElement).disabled &&
      !el.closest("[inert], [hidden]") &&
      !(el instanceof HTMLInputElement && el.type === "hidden") &&
      el.getClientRects().length > 0,
  );
}

/**
 * Puts focus in `box`: on its first control, or, where it has none, on its dialog box (so that
 * screen readers enter it).
 */
export function focusInto(box: HTMLElement): void {
  const first = tabbablesIn(box)[0];
  if (first) return first.focus();
  const target = box.querySelector<HTMLElement>("[role=dialog]") ?? box;
  if (!target.hasAttribute("tabindex")) target.tabIndex = -1;
  target.focus();
}
