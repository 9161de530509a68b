// An on/off switch, named by the element whose id `labelledBy` gives.
import "./switch.css";

export function Switch({ on, labelledBy, onToggle }: { on: boolean; labelledBy: string; onToggle: () => void }) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={on}
      aria-labelledby={labelledBy}
      className={`switch${on ? " on" : ""}`}
      onClick={onToggle}
    >
      <span className="switch-knob" />
    </button>
  );
}
