const DAY_MS = 86_400_000;

/** Whole days from a stored time to now, rounded down; −1 when there is none or it cannot be read. */
export function daysSince(timestamp: string | null | undefined, now: number = Date.now()): number {
  if (!timestamp) return -1;
  const at = Date.parse(timestamp);
  if (Number.isNaN(at)) return -1;
  return Math.floor((now - at) / DAY_MS);
}
