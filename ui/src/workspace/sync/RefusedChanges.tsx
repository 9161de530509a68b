// The changes the cloud refused: each one's contact or tag and the cloud's reason, to send again
// or to drop.
import type { RefusedChange, RefusedRef } from "../../data/refusals";
import { useT } from "../../i18n";
import { refusedItems } from "./refusedRules";

export interface RefusedChangesProps {
  refused: readonly RefusedChange[];
  busy: boolean;
  onRetry: (change: RefusedRef) => void;
  onDrop: (change: RefusedRef) => void;
}

export function RefusedChanges({ refused, busy, onRetry, onDrop }: RefusedChangesProps) {
  const { t } = useT();
  const items = refusedItems(refused);
  if (items.length === 0) return null;
  const title = t("sync.refused.title", { n: items.length });
  return (
    <section className="sync-box sync-refused" aria-label={title}>
      <h3 className="sync-refused-head">{title}</h3>
      <p className="sync-refused-note">{t("sync.refused.note")}</p>
      <ul className="sync-refused-list">
        {items.map((item) => (
          <li key={item.id} className="sync-refused-item">
            <div className="sync-refused-what">
              <span className="sync-refused-kind">{t(item.kind)}</span>
              <span className="sync-refused-label">{item.label ?? t("sync.refused.unnamed")}</span>
            </div>
            <p className="sync-refused-reason">{t("sync.refused.reason", { reason: item.reason })}</p>
            <div className="sync-refused-actions">
              <button type="button" className="sync-refused-retry" disabled={busy} onClick={() => onRetry(item.ref)}>
                {t("sync.refused.retry")}
              </button>
              <button type="button" className="sync-refused-drop" disabled={busy} onClick={() => onDrop(item.ref)}>
                {t("sync.refused.drop")}
              </button>
            </div>
          </li>
        ))}
      </ul>
    </section>
  );
}
