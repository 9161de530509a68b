// One open layer on screen: a full-window frame at the layer's stacking level. Focus moves into it
// when it opens and goes back to what had focus before when it closes.
import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from "react";

import { tabbablesIn } from "../../ui/focusCycle";

export function LayerFrame({
  level,
  frames,
  name,
  children,
}: {
  level: number;
  /** The host's record of each open layer's frame, for keeping Tab inside the top one. */
  frames: Map<string, HTMLElement>;
  name: string;
  children: ReactNode;
}) {
  // Read while the layer is first drawn, before a field of its own takes focus.
  const [opener] = useState(() => (typeof document === "undefined" ? null : document.activeElement));
  const frame = useRef<HTMLDivElement>(null);

  useLayoutEffect(() => {
    const box = frame.current!;
    frames.set(name, box);
    return () => void (frames.get(name) === box && frames.delete(name));
  }, [frames, name]);

  useEffect(() => {
    const box = frame.current!;
    // A field of the layer's own may have taken focus already (autofocus, the palette's field).
    if (!box.contains(document.activeElement)) {
      const first = tabbablesIn(box)[0];
      // A layer without controls takes focus on its dialog box, so that screen readers enter it.
      const target = first ?? box.querySelector<HTMLElement>("[role=dialog]") ?? box;
      if (!first && !target.hasAttribute("tabindex")) target.setAttribute("tabindex", "-1");
      target.focus();
    }
    return () => {
      // Back to the opener, unless the user has already put focus somewhere else on purpose.
      const active = document.activeElement;
      const lost = !active || active === document.body || box.contains(active);
      if (lost && opener instanceof HTMLElement && opener.isConnected) opener.focus();
    };
  }, [opener]);

  return (
    <div className="layer" style={{ zIndex: level }} ref={frame}>
      {children}
    </div>
  );
}
