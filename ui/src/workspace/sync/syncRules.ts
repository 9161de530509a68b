// The sync settings panel's rules: the two modes and what the encryption box offers.
import type { SyncMode } from "../../data/dataSource";
import type { MessageKey } from "../../i18n";
import type { IconName } from "../../ui/Icon";

export const MODE_CARDS: { mode: SyncMode; icon: IconName; title: MessageKey; description: MessageKey }[] = [
  { mode: "cloud", icon: "cloud", title: "sync.card.cloud", description: "sync.card.cloud.desc" },
  { mode: "local", icon: "lock", title: "sync.card.local", description: "sync.local.desc" },
];

export const MIN_PASSPHRASE = 8;

export interface E2EEView {
  /** "● 已开启", "● 已锁定" or nothing. */
  badge: "on" | "locked" | null;
  /** The passphrase row's button, or null when the turn-off button shows instead. */
  action: "enable" | "unlock" | null;
}

export function e2eeView(e2ee: { enabled: boolean; unlocked: boolean }): E2EEView {
  if (!e2ee.enabled) return { badge: null, action: "enable" };
  return e2ee.unlocked ? { badge: "on", action: null } : { badge: "locked", action: "unlock" };
}

/** Whether the passphrase button may be pressed: not while busy, and only from 8 UTF-16 units. */
export const passphraseReady = (passphrase: string, busy: boolean) => !busy && passphrase.length >= MIN_PASSPHRASE;

/** How much of a sync-now push has gone, 0 to 1, from the pending count at the start and now. */
export function pushProgress(atStart: number, now: number): number {
  if (atStart <= 0) return 1;
  return Math.min(1, Math.max(0, (atStart - now) / atStart));
}
