// What this device remembers about keep-in-touch notifications: whether they are on, and for
// which due period each contact was last notified. Kept in the page's local storage, which
// belongs to this device's app profile and never syncs.
import type { NotifiedPeriods } from "./dueRules";

export const NOTIFY_KEY = "kithra_remind_notify";
export const NOTIFIED_KEY = "kithra_remind_notified";

const listeners = new Set<() => void>();

function storage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

/** On unless the user turned them off here. */
export function notificationsOn(): boolean {
  return storage()?.getItem(NOTIFY_KEY) !== "off";
}

export function setNotificationsOn(on: boolean): void {
  storage()?.setItem(NOTIFY_KEY, on ? "on" : "off");
  for (const l of listeners) l();
}

export function subscribeNotificationsOn(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function readNotified(): NotifiedPeriods {
  try {
    const parsed: unknown = JSON.parse(storage()?.getItem(NOTIFIED_KEY) ?? "{}");
    if (!parsed || typeof parsed !== "object" || Array.isArray(parsed)) return {};
    return Object.fromEntries(Object.entries(parsed).filter(([, v]) => typeof v === "string"));
  } catch {
    // A record that cannot be read starts again: at worst a due contact is notified once more.
    return {};
  }
}

export function writeNotified(notified: NotifiedPeriods): void {
  storage()?.setItem(NOTIFIED_KEY, JSON.stringify(notified));
}
