// How the contacts spread over the three strength bands: a legend and one bar.
import { formatNumber, useT } from "../../i18n";
import type { Band } from "./insightsRules";

export function StrengthBands({ bands, total }: { bands: Band[]; total: number }) {
  const { t, lang } = useT();
  return (
    <section className="bands glass" aria-label={t("insights.bands")}>
      <div className="bands-head">
        <span className="insights-card-title">{t("insights.bands")}</span>
        <span className="bands-legend">
          {bands.map((b) => (
            <span key={b.name} className="bands-item">
              <span className="bands-dot" style={{ background: b.color }} />
              {t(b.name)} <b>{formatNumber(lang, b.count)}</b>
            </span>
          ))}
        </span>
      </div>
      <div className="bands-bar">
        {bands
          .filter((b) => b.count > 0)
          .map((b) => (
            <span
              key={b.name}
              className="bands-segment"
              title={`${t(b.name)} ${formatNumber(lang, b.count)}`}
              style={{ width: `${(b.count / Math.max(total, 1)) * 100}%`, background: b.color }}
            />
          ))}
      </div>
    </section>
  );
}
