// How much of a long write is done.
export function ProgressBar({ done, total, label }: { done: number; total: number; label: string }) {
  const share = total > 0 ? done / total : 0;
  return (
    <div
      className="transfer-progress"
      role="progressbar"
      aria-label={label}
      aria-valuemin={0}
      aria-valuemax={total}
      aria-valuenow={done}
    >
      <div className="transfer-progress-fill" style={{ width: `${Math.round(share * 100)}%` }} />
    </div>
  );
}
