// One open layer on screen: a full-window frame at the layer's stacking level. When it closes,
// focus goes back to what had it before it opened.
import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from "react";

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
