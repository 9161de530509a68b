/** The list's check box: a square that is ticked or not. */
export function TickBox({
  checked,
  label,
  focusable = true,
  onToggle,
}: {
  checked: boolean;
  label: string;
  /** Row boxes leave the tab order to their row, which ticks them with Space. */
  focusable?: boolean;
  onToggle: () => void;
}) {
  return (
    <button
      type="button"
      role="checkbox"
      aria-checked={checked}
      aria-label={label}
      tabIndex={focusable ? undefined : -1}
      className={`tick transition${checked ? " on" : ""}`}
      onClick={onToggle}
    >
      {checked && (
        <svg width="10" height="10" viewBox="0 0 24 24" fill="none" aria-hidden="true">
          <polyline
            points="5 12 10 17 20 7"
            stroke="#1a1206"
            strokeWidth="3.5"
            strokeLinecap="round"
            strokeLinejoin="round"
          />
        </svg>
      )}
    </button>
  );
}
