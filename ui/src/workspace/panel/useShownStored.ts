// A field keeps what the user types while it has focus; otherwise it shows what is stored, so a
// save that failed and was undone, a guess, or a change from another device shows at once.
import { useLayoutEffect, useRef } from "react";

export function useShownStored<E extends HTMLInputElement | HTMLTextAreaElement>(stored: string | null) {
  const ref = useRef<E>(null);
  useLayoutEffect(() => {
    const el = ref.current;
    if (el && document.activeElement !== el && el.value !== (stored ?? "")) el.value = stored ?? "";
  }, [stored]);
  return ref;
}
