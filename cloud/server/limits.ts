// Fixed-window request counters kept in memory, per key (address, e-mail).
import { isIPv6 } from "node:net";

/** A counted request can be given back (`undo`: a no-op once its window has ended). */
export type Taken = { ok: true; retryAfter: 0; undo: () => void } | { ok: false; retryAfter: number };

export class RateLimiter {
  private windows = new Map<string, { start: number; count: number }>();

  constructor(private now: () => number = Date.now) {}

  /** Counts one request; `retryAfter` (seconds) is set when the limit is already reached. */
  take(key: string, limit: number, windowMs: number): Taken {
    const t = this.now();
    let w = this.windows.get(key);
    if (!w || t - w.start >= windowMs) {
      if (this.windows.size > 50_000) this.prune(t, windowMs);
      w = { start: t, count: 0 };
      this.windows.set(key, w);
    }
    if (w.count >= limit) return { ok: false, retryAfter: Math.max(1, Math.ceil((w.start + windowMs - t) / 1000)) };
    w.count += 1;
    const counted = w;
    let given = false;
    return {
      ok: true,
      retryAfter: 0,
      undo: () => {
        // Once, and only into the window it was counted in: a later window owes it nothing.
        if (given || this.windows.get(key) !== counted) return;
        given = true;
        counted.count -= 1;
      },
    };
  }

  private prune(t: number, windowMs: number) {
    for (const [k, w] of this.windows) if (t - w.start >= windowMs) this.windows.delete(k);
  }
}

/**
 * The part of a caller's address that one caller controls: an IPv4 address whole, an IPv6
 * address by its /64 network (one subscriber usually holds a whole /64, so counting single IPv6
 * addresses would give them billions of fresh counters).
 */
export function addressKey(address: string | undefined): string {
  const a = (address ?? "").replace(/^::ffff:(?=\d+\.\d+\.\d+\.\d+$)/i, "");
  if (!isIPv6(a)) return a;
  const [head, tail = ""] = a.split("::");
  const left = head ? head.split(":") : [];
  const right = a.includes("::") && tail ? tail.split(":") : [];
  // A trailing dotted IPv4 part fills two groups; it never reaches the first four.
  const width = (parts: string[]) => parts.reduce((n, p) => n + (p.includes(".") ? 2 : 1), 0);
  const groups = a.includes("::") ? [...left, ...Array<string>(8 - width(left) - width(right)).fill("0")] : left;
  return `${groups
    .slice(0, 4)
    .map((g) => parseInt(g, 16).toString(16))
    .join(":")}::/64`;
}

export const ATTEMPT_WINDOW_MS = 5 * 60_000;

export interface AttemptLimits {
  /** Tries at one account from one address per window. */
  perAccount: number;
  /** Tries from one address per window, whatever the accounts. */
  perAddress: number;
}

export type Attempt = { ok: true; succeeded: () => void } | { ok: false; retryAfter: number };

/**
 * One try at an account's secret (its password, a reset code). Counted for the caller's address
 * and the account together, so tries from elsewhere never lock the owner out, and for the address
 * alone, so one address cannot go through many accounts. Every try counts when it starts (so
 * parallel tries cannot slip past); a try that succeeds is given back, so only failures add up.
 */
export function takeAttempt(
  limiter: RateLimiter,
  address: string | undefined,
  account: string,
  limits: AttemptLimits,
  windowMs = ATTEMPT_WINDOW_MS,
): Attempt {
  const from = addressKey(address);
  const byAddress = limiter.take(`attempts-from:${from}`, limits.perAddress, windowMs);
  if (!byAddress.ok) return { ok: false, retryAfter: byAddress.retryAfter };
  const byPair = limiter.take(`attempts-at:${from}\n${account}`, limits.perAccount, windowMs);
  if (!byPair.ok) {
    byAddress.undo();
    return { ok: false, retryAfter: byPair.retryAfter };
  }
  return {
    ok: true,
    succeeded: () => {
      byPair.undo();
      byAddress.undo();
    },
  };
}
