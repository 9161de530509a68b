// What a file held that will not be imported, each with its line and why.
import { useT } from "../../i18n";
import type { Skipped } from "../../cards/importRow";

// Past this many the list names only the first ones and counts the rest.
export const LISTED_SKIPPED = 20;

export function SkippedList({ skipped }: { skipped: readonly Skipped[] }) {
  const { t } = useT();
  if (skipped.length === 0) return null;
  const more = skipped.length - LISTED_SKIPPED;
  return (
    <section className="transfer-skipped" aria-label={t("transfer.import.skipped", { n: skipped.length })}>
      <p className="transfer-note">{t("transfer.import.skipped", { n: skipped.length })}</p>
      <ul className="transfer-skiplist">
        {skipped.slice(0, LISTED_SKIPPED).map((s, i) => (
          <li key={i} className="transfer-note">
            {t("transfer.import.skipline", { line: s.line, reason: t(`transfer.skip.${s.reason}`, { text: s.text }) })}
          </li>
        ))}
      </ul>
      {more > 0 && <p className="transfer-note">{t("transfer.import.skipmore", { n: more })}</p>}
    </section>
  );
}
