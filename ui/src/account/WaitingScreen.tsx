import { useT } from "../i18n";

/**
 * Shown while the interface starts. index.html carries the same markup statically,
 * so keep the two identical (a unit test compares them); the page's script names the static
 * spinner in the reader's language as soon as it runs.
 */
export function WaitingScreen() {
  const { t } = useT();
  return (
    <div className="waiting app-bg" aria-busy="true">
      <div className="spinner" role="status" aria-label={t("common.loading")} />
    </div>
  );
}
