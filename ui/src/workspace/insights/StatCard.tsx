// One figure of the insights view.
import { formatNumber, useT } from "../../i18n";

export function StatCard({
  caption,
  value,
  accent,
  note,
}: {
  caption: string;
  value: number;
  accent: string;
  note?: string;
}) {
  const { lang } = useT();
  return (
    <div className="stat-card glass">
      <div className="stat-caption">
        <span className="stat-dot" style={{ background: accent, boxShadow: `0 0 8px ${accent}` }} />
        {caption}
      </div>
      <div className="stat-value">{formatNumber(lang, value)}</div>
      {note && <div className="stat-note">{note}</div>}
    </div>
  );
}
