// How often the graph draws: every display refresh while it is looked at, a few times a second
// while the window is in the background, never while it is hidden, and with reduced motion only
// when something changed.

export interface Presence {
  hidden: boolean;
  focused: boolean;
  reducedMotion: boolean;
}

/** Frames a second while the window is not focused. */
export const BACKGROUND_FPS = 10;

/** The least time between frames (ms); null when frames come only for a change. */
export function frameInterval(p: Presence): number | null {
  if (p.hidden) return Infinity;
  if (p.reducedMotion) return null;
  return p.focused ? 0 : 1000 / BACKGROUND_FPS;
}

export type NextFrame = { at: "refresh" } | { at: "later"; wait: number } | { at: "change" };

/**
 * When the next frame is due, `since` ms after the last one: at the next display refresh, after a
 * wait, or not until something changes. `changed` says whether something is waiting to be drawn.
 */
export function nextFrame(p: Presence, since: number, changed: boolean): NextFrame {
  const interval = frameInterval(p);
  if (interval === Infinity) return { at: "change" };
  if (interval === null) return changed ? { at: "refresh" } : { at: "change" };
  // Within a few ms of the time, the display's next refresh comes soon enough.
  const wait = interval - since;
  return wait > 4 ? { at: "later", wait } : { at: "refresh" };
}
