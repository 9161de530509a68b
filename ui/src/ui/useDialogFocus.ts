// Focus for a dialog: it moves in when the dialog opens, Tab keeps it inside, Escape may close it,
// and focus goes back to what had it (the button that opened the dialog) when the dialog closes.
import { useEffect, useLayoutEffect, useRef, useState, type RefObject } from "react";

import { nextInCycle, tabbablesIn } from "./focusCycle";

// Dialogs open now, the newest last: only the top one holds Tab.
const open: HTMLElement[] = [];

/**
 * Put the returned ref on the dialog's own box (the element with role="dialog"). With `onEscape`,
 * Escape closes this dialog and nothing behind it; without, the dialog handles its keys itself.
 */
export function useDialogFocus<T extends HTMLElement>(onEscape?: () => void): RefObject<T | null> {
  const box = useRef<T>(null);
  const escape = useRef(onEscape);
  useLayoutEffect(() => {
    escape.current = onEscape;
  });
  // Read while the dialog is first drawn, before a field of its own takes focus.
  const [opener] = useState(() => (typeof document === "undefined" ? null : document.activeElement));

  useEffect(() => {
    const dialog = box.current;
    if (!dialog) return;
    open.push(dialog);
    if (!dialog.contains(document.activeElement)) {
      // A dialog without controls takes focus itself, so that screen readers enter it.
      const first = tabbablesIn(dialog)[0];
      if (first) first.focus();
      else {
        if (!dialog.hasAttribute("tabindex")) dialog.tabIndex = -1;
        dialog.focus();
      }
    }
    const onKey = (e: KeyboardEvent) => {
      if (e.defaultPrevented || open[open.length - 1] !== dialog) return;
      if (e.key === "Escape" && escape.current) {
        e.preventDefault();
        e.stopPropagation();
        escape.current();
        return;
      }
      if (e.key !== "Tab") return;
      const active = document.activeElement instanceof HTMLElement ? document.activeElement : null;
      const next = nextInCycle(tabbablesIn(dialog), active, e.shiftKey);
      if (next) {
        e.preventDefault();
        next.focus();
      }
    };
    document.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("keydown", onKey);
      open.splice(open.indexOf(dialog), 1);
      // Back to the opener, unless the user has already put focus somewhere else on purpose.
      const lost =
        !document.activeElement || document.activeElement === document.body || dialog.contains(document.activeElement);
      if (lost && opener instanceof HTMLElement && opener.isConnected) opener.focus();
    };
  }, [opener]);

  return box;
}
