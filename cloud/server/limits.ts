// Fixed-window request counters kept in memory, per key (address, e-mail).
export class RateLimiter {
  private windows = new Map<string, { start: number; count: number }>();

  constructor(private now: () => number = Date.now) {}

  /** Counts one request; `retryAfter` (seconds) is set when the limit is already reached. */
  take(key: string, limit: number, windowMs: number): { ok: boolean; retryAfter: number } {
    const t = this.now();
    let w = this.windows.get(key);
    if (!w || t - w.start >= windowMs) {
      if (this.windows.size > 50_000) this.prune(t, windowMs);
      w = { start: t, count: 0 };
      this.windows.set(key, w);
    }
    if (w.count >= limit) return { ok: false, retryAfter: Math.max(1, Math.ceil((w.start + windowMs - t) / 1000)) };
    w.count += 1;
    return { ok: true, retryAfter: 0 };
  }

  private prune(t: number, windowMs: number) {
    for (const [k, w] of this.windows) if (t - w.start >= windowMs) this.windows.delete(k);
  }
}
