// "行业分布": the eight most common industries, each with a bar against the largest.
export function IndustryList({ industries }: { industries: { name: string; count: number; share: number }[] }) {
  return (
    <section className="insights-card glass" aria-label="行业分布">
      <div className="insights-card-title">行业分布</div>
      <div className="industry-rows">
        {industries.map((row) => (
          <div key={row.name} className="industry-row">
            <span className="industry-name">{row.name}</span>
            <span className="industry-bar">
              <span className="industry-fill" style={{ width: `${row.share * 100}%` }} />
            </span>
            <span className="industry-count">{row.count}</span>
          </div>
        ))}
      </div>
    </section>
  );
}
