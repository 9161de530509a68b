// The user id of data kept without an account: read once per workspace, never changed afterwards.
import { safeLocalStorage } from "../data/pageStorage";

export const DEVICE_ID_KEY = "kithra_device_id";

export function deviceId(storage: Storage | null = safeLocalStorage()): string {
  if (!storage) return "local-device";
  try {
    const stored = storage.getItem(DEVICE_ID_KEY);
    if (stored) return stored;
    const made = `dev-${crypto.randomUUID()}`;
    storage.setItem(DEVICE_ID_KEY, made);
    return made;
  } catch {
    return "local-device";
  }
}
