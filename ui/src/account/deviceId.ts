// The user id of data kept without an account: read once per workspace, never changed afterwards.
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

function safeLocalStorage(): Storage | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}
