// How the contacts spread over the three strength bands: a legend and one bar.
import type { Band } from "./insightsRules";

export function StrengthBands({ bands, total }: { bands: Band[]; total: number }) {
  return (
    <section className="bands glass" aria-label="关系强度分布">
      <div className="bands-head">
        <span className="insights-card-title">关系强度分布</span>
        <span className="bands-legend">
          {bands.map((b) => (
            <span key={b.name} className="bands-item">
              <span className="bands-dot" style={{ background: b.color }} />
              {b.name} <b>{b.count}</b>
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
              title={`${b.name} ${b.count}`}
              style={{ width: `${(b.count / Math.max(total, 1)) * 100}%`, background: b.color }}
            />
          ))}
      </div>
    </section>
  );
}
