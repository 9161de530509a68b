// Calls for the graph's frames as the frame policy says: at the display's refresh while the window
// is looked at, a few a second in the background, none while hidden, and with reduced motion only
// after a change. Woken by whatever may have changed the picture.
import { nextFrame, type Presence } from "./framePolicy";

const REDUCED_MOTION = "(prefers-reduced-motion: reduce)";

export function prefersReducedMotion(): boolean {
  return typeof matchMedia === "function" && matchMedia(REDUCED_MOTION).matches;
}

function presence(): Presence {
  return {
    hidden: document.visibilityState === "hidden",
    focused: document.hasFocus(),
    reducedMotion: prefersReducedMotion(),
  };
}

export class FrameLoop {
  private frame = 0;
  private timer: ReturnType<typeof setTimeout> | undefined;
  private last = -Infinity;
  private changed = true;
  private running = false;
  private readonly media = typeof matchMedia === "function" ? matchMedia(REDUCED_MOTION) : null;

  /**
   * `draw` draws a frame; `moving` says whether the picture moves by itself (or has work left),
   * so that frames are due with no change; `onPresence` hears of every change of presence.
   */
  constructor(
    private readonly draw: () => void,
    private readonly moving: () => boolean,
    private readonly onPresence: (p: Presence) => void = () => {},
  ) {}

  start(): void {
    this.running = true;
    document.addEventListener("visibilitychange", this.presenceChanged);
    window.addEventListener("focus", this.presenceChanged);
    window.addEventListener("blur", this.presenceChanged);
    this.media?.addEventListener("change", this.presenceChanged);
    this.presenceChanged();
  }

  stop(): void {
    this.running = false;
    this.cancel();
    document.removeEventListener("visibilitychange", this.presenceChanged);
    window.removeEventListener("focus", this.presenceChanged);
    window.removeEventListener("blur", this.presenceChanged);
    this.media?.removeEventListener("change", this.presenceChanged);
  }

  /** Something may have changed the picture: a frame is due. */
  wake = (): void => {
    this.changed = true;
    this.schedule();
  };

  private presenceChanged = (): void => {
    this.onPresence(presence());
    // What is due may now come sooner, or not at all.
    this.cancel();
    this.wake();
  };

  private cancel(): void {
    cancelAnimationFrame(this.frame);
    clearTimeout(this.timer);
    this.frame = 0;
    this.timer = undefined;
  }

  private schedule(): void {
    if (!this.running || this.frame || this.timer !== undefined) return;
    const next = nextFrame(presence(), performance.now() - this.last, this.changed || this.moving());
    if (next.at === "refresh") this.frame = requestAnimationFrame(this.tick);
    else if (next.at === "later") {
      this.timer = setTimeout(() => {
        this.timer = undefined;
        this.frame = requestAnimationFrame(this.tick);
      }, next.wait);
    }
  }

  private tick = (): void => {
    this.frame = 0;
    this.changed = false;
    this.last = performance.now();
    this.draw();
    this.schedule();
  };
}
