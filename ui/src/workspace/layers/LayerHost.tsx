// The one place the open layers are drawn: each at its stacking level, the toast among the
// level-50 dialogs. It alone answers Escape (the top layer closes, and nothing under it) and keeps
// Tab inside the top layer.
import { useEffect, useLayoutEffect, useState } from "react";

import type { CardDavSync } from "../../data/carddav/cardDavSync";
import { focusInto, nextInCycle, tabbablesIn } from "../../ui/focusCycle";
import type { PaletteCommand } from "../palette/paletteRules";
import type { WorkspaceStore } from "../store";
import { ToastView } from "../ToastView";
import { useWorkspace } from "../useWorkspace";
import { LayerContent } from "./LayerContent";
import { LayerFrame } from "./LayerFrame";
import { inDrawingOrder, isOverlay, PLACE, TOAST_LEVEL, type Layer } from "./layers";
import "./layers.css";

export function LayerHost({
  store,
  commands,
  cardDav,
}: {
  store: WorkspaceStore;
  commands: readonly PaletteCommand[];
  cardDav: CardDavSync | null;
}) {
  const s = useWorkspace(store);
  const [frames] = useState(() => new Map<string, HTMLElement>());
  const shown = inDrawingOrder(s.layers).filter((l) => isOverlay(l.kind));
  const below = shown.filter((l) => PLACE[l.kind].level <= TOAST_LEVEL);
  const above = shown.filter((l) => PLACE[l.kind].level > TOAST_LEVEL);

  // Focus is always in the top layer: a layer opening on top takes it (unless a field of its own
  // already has), one opening under another leaves it there, and when the top one closes the one
  // now on top gets it back (where its opener was in it, on that control).
  useEffect(() => {
    const box = topFrame(s.layers, frames);
    if (box && !box.contains(document.activeElement)) focusInto(box);
  }, [s.layers, frames]);

  // Attached before the first paint, like the shortcuts, so no key pressed at once is lost.
  useLayoutEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      // A control that used the key itself (it prevented the default) keeps it.
      if (e.defaultPrevented || e.isComposing) return;
      if (e.key === "Escape") {
        if (store.escape()) {
          e.preventDefault();
          e.stopPropagation();
        }
        return;
      }
      if (e.key !== "Tab") return;
      const box = topFrame(store.getState().layers, frames);
      if (!box) return;
      const active = document.activeElement instanceof HTMLElement ? document.activeElement : null;
      const next = nextInCycle(tabbablesIn(box), active, e.shiftKey);
      if (next) {
        e.preventDefault();
        next.focus();
      }
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [store, frames]);

  const frame = (layer: (typeof shown)[number]) => (
    <LayerFrame key={layer.kind} name={layer.kind} level={PLACE[layer.kind].level} frames={frames}>
      <LayerContent layer={layer} store={store} state={s} commands={commands} cardDav={cardDav} />
    </LayerFrame>
  );

  return (
    <>
      {below.map(frame)}
      {/* Over the dialogs of its level, under the palette and what lies higher. */}
      <div className="layer" style={{ zIndex: TOAST_LEVEL }}>
        <ToastView toast={s.toast} />
      </div>
      {above.map(frame)}
    </>
  );
}

/** The frame of the layer on top, when that is one the host draws. */
function topFrame(layers: readonly Layer[], frames: Map<string, HTMLElement>): HTMLElement | undefined {
  const top = inDrawingOrder(layers).at(-1);
  return top && isOverlay(top.kind) ? frames.get(top.kind) : undefined;
}
