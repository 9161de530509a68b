// One figure of the relationship: a caption over a value.
export function StatTile({ caption, value, warn = false }: { caption: string; value: string; warn?: boolean }) {
  return (
    <div className="panel-tile">
      <div className="panel-tile-caption">{caption}</div>
      <div className={`panel-tile-value${warn ? " warn" : ""}`}>{value}</div>
    </div>
  );
}
