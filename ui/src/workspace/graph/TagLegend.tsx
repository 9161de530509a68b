import type { Category } from "../../data/records";
import { useT } from "../../i18n";
import { tagDisplayName } from "../tags/tagRules";
import { tint } from "../../theme/contactColours";

/** The tags and their colours; a tag pressed filters the graph to it, pressed again clears it. */
export function TagLegend({
  categories,
  filter,
  onToggle,
}: {
  categories: readonly Category[];
  filter: string | null;
  onToggle: (id: string | null) => void;
}) {
  const { t } = useT();
  return (
    <div className="graph-legend glass fade-up">
      <div className="graph-legend-head">
        <span>{t("graph.legend")}</span>
        {filter !== null && (
          <button type="button" className="graph-legend-clear" onClick={() => onToggle(null)}>
            {t("graph.legend.clear")}
          </button>
        )}
      </div>
      {categories.map((cat) => {
        const on = filter === cat.id;
        return (
          <button
            key={cat.id}
            type="button"
            aria-pressed={on}
            className={`graph-legend-row${on ? " on" : ""}${filter !== null && !on ? " faded" : ""}`}
            onClick={() => onToggle(on ? null : cat.id)}
          >
            <span
              className="graph-legend-dot"
              style={{ background: cat.color, boxShadow: `0 0 8px ${tint(cat.color, 53)}` }}
            />
            <span className="graph-legend-name">{tagDisplayName(cat, t)}</span>
          </button>
        );
      })}
    </div>
  );
}
