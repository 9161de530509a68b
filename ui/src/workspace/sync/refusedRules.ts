// The sync settings panel's list of changes the cloud refused, and what the user is told after
// acting on one.
import type { SyncedTable } from "../../data/localSchema";
import type { RefusedChange, RefusedRef, RetryOutcome } from "../../data/refusals";
import type { MessageKey, MessageValues } from "../../i18n";
import type { Toast } from "../store";

const KIND: Record<SyncedTable, MessageKey> = {
  contacts: "sync.refused.kind.contact",
  rel_categories: "sync.refused.kind.tag",
  reminders: "sync.refused.kind.reminder",
};

export interface RefusedItem {
  id: string;
  ref: RefusedRef;
  kind: MessageKey;
  /** The contact's or tag's name; null shows as unnamed. */
  label: string | null;
  reason: string;
}

export function refusedItems(list: readonly RefusedChange[]): RefusedItem[] {
  return list.map((c) => ({
    id: `${c.table}:${c.key}`,
    ref: { table: c.table, key: c.key },
    kind: KIND[c.table],
    label: c.label?.trim() || null,
    reason: c.reason,
  }));
}

type Say = (key: MessageKey, values?: MessageValues) => string;

/** The toast after sending a change again; `after` is the refused list as it stands then. */
export function retryToast(outcome: RetryOutcome, ref: RefusedRef, after: readonly RefusedChange[], say: Say): Toast {
  if (outcome === "sent") return { msg: say("sync.refused.sent"), type: "ok" };
  if (outcome === "queued") return { msg: say("sync.refused.queued"), type: "ok" };
  const again = after.find((c) => c.table === ref.table && c.key === ref.key);
  return { msg: say("sync.refused.still", { reason: again?.reason ?? "" }), type: "err" };
}
