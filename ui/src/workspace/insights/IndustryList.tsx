// "行业分布": the eight most common industries, each with a bar against the largest.
import { formatNumber, useT } from "../../i18n";

export function IndustryList({
  industries,
}: {
  /** A null name stands for contacts without an industry. */
  industries: { name: string | null; count: number; share: number }[];
}) {
  const { t, lang } = useT();
  return (
    <section className="insights-card glass" aria-label={t("insights.industries")}>
      <div className="insights-card-title">{t("insights.industries")}</div>
      <div className="industry-rows">
        {industries.map((row) => (
          <div key={row.name ?? ""} className="industry-row">
            <span className="industry-name">{row.name ?? t("insights.industry.unknown")}</span>
            <span className="industry-bar">
              <span className="industry-fill" style={{ width: `${row.share * 100}%` }} />
            </span>
            <span className="industry-count">{formatNumber(lang, row.count)}</span>
          </div>
        ))}
      </div>
    </section>
  );
}
