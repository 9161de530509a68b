// Asks the host for desktop notifications of due contacts: once the data has loaded, then every
// few hours while the window runs, and again when the user turns them back on.
import type { Invoke } from "../../data/bridge";
import { errorMessage } from "../../data/records";
import { getLang, translate } from "../../i18n";
import type { WorkspaceState } from "../store";
import { notificationsOn, readNotified, subscribeNotificationsOn, writeNotified } from "./deviceSettings";
import { dueContacts, notYetNotified, rememberNotified, type DueContact } from "./dueRules";
import { hostNotice, notices } from "./notices";

export const CHECK_EVERY_MS = 3 * 3_600_000;

export interface NotifierDeps {
  invoke: Invoke;
  getState: () => WorkspaceState;
  subscribe: (listener: () => void) => () => void;
  now?: () => number;
  warn?: (...args: unknown[]) => void;
}

/**
 * One pass: notifies the contacts due and not yet notified in this due period. Each notification
 * stands alone: one the host refuses is logged and tried again at the next check, and never keeps
 * the others from being shown or remembered.
 */
export async function notifyDue(deps: NotifierDeps): Promise<number> {
  if (!notificationsOn()) return 0;
  const warn = deps.warn ?? ((...args: unknown[]) => console.warn(...args));
  const { contacts, reminders } = deps.getState();
  const due = dueContacts(contacts, reminders, (deps.now ?? Date.now)());
  const fresh = notYetNotified(due, readNotified());
  const t: Parameters<typeof notices>[1] = (key, values) => translate(getLang(), key, values);
  const shown: DueContact[] = [];
  for (const notice of notices(fresh, t)) {
    try {
      await deps.invoke("plugin:notification|show", { ...hostNotice(notice, t("remind.open")) });
      shown.push(...notice.due);
    } catch (e) {
      warn("[reminders]", errorMessage(e));
    }
  }
  writeNotified(rememberNotified(readNotified(), due, shown));
  return shown.length;
}

/** Starts the checks; returns what stops them. */
export function startReminderNotifier(deps: NotifierDeps): () => void {
  const warn = deps.warn ?? ((...args: unknown[]) => console.warn(...args));
  let running = false;
  const check = () => {
    const s = deps.getState();
    if (running || s.loading || s.loadError) return;
    running = true;
    // What the host refused is not remembered: the next check tries it again.
    notifyDue(deps)
      .catch((e: unknown) => warn("[reminders]", errorMessage(e)))
      .finally(() => (running = false));
  };
  let started = false;
  const stopLoading = deps.subscribe(() => {
    if (started || deps.getState().loading) return;
    started = true;
    check();
  });
  if (!deps.getState().loading) {
    started = true;
    check();
  }
  const timer = setInterval(check, CHECK_EVERY_MS);
  const stopSetting = subscribeNotificationsOn(() => {
    if (notificationsOn()) check();
  });
  return () => {
    clearInterval(timer);
    stopLoading();
    stopSetting();
  };
}
