import { formatNumber, useT, type MessageKey } from "../../i18n";
import { BoldValue } from "../../ui/BoldValue";
import { BATCH_SIZES, type Drawn } from "./drawn";
import { depthLabel } from "./graphTexts";
import { MAX_DEPTH } from "./nodes";
import type { Mode } from "./scene";

const MODE_LABELS: Record<Mode, { mark: string; key: MessageKey }> = {
  rotate: { mark: "⟳", key: "graph.mode.rotate" },
  breathe: { mark: "◉", key: "graph.mode.breathe" },
  static: { mark: "⏸", key: "graph.mode.static" },
};
const DEPTHS = Array.from({ length: MAX_DEPTH }, (_, i) => i + 1);

export type GraphMenu = "depth" | "batch" | null;

/** The bar under the graph: the count, reset, mode, depth, batch, and the page or the filter count. */
export function ControlBar({
  drawn,
  filter,
  mode,
  depth,
  batch,
  menu,
  onReset,
  onMode,
  onMenu,
  onDepth,
  onBatch,
  onPrevious,
  onNext,
}: {
  drawn: Drawn;
  filter: string | null;
  mode: Mode;
  depth: number;
  batch: number;
  menu: GraphMenu;
  onReset: () => void;
  onMode: () => void;
  onMenu: (menu: GraphMenu) => void;
  onDepth: (depth: number) => void;
  onBatch: (batch: number) => void;
  onPrevious: () => void;
  onNext: () => void;
}) {
  const { t, parts, lang } = useT();
  return (
    <div className="graph-bar glass" role="toolbar" aria-label={t("graph.bar")}>
      <span className="graph-count">
        <BoldValue parts={parts("graph.count", { n: drawn.total }, "n")} />
      </span>
      <span className="graph-sep" />
      <button type="button" className="graph-btn" onClick={onReset}>
        ⌂ {t("graph.reset")}
      </button>
      <button type="button" className="graph-btn" onClick={onMode}>
        {MODE_LABELS[mode].mark} {t(MODE_LABELS[mode].key)}
      </button>
      <div className="graph-menu-anchor">
        <button
          type="button"
          className={`graph-btn${menu === "depth" ? " open" : ""}`}
          aria-expanded={menu === "depth"}
          onClick={() => onMenu(menu === "depth" ? null : "depth")}
        >
          {depth}° {depthLabel(t, depth)}
        </button>
        {menu === "depth" && (
          <div className="graph-menu glass-strong fade-up depth" role="menu">
            {DEPTHS.map((d) => (
              <button
                key={d}
                type="button"
                role="menuitemradio"
                aria-checked={depth === d}
                className={`graph-menu-item${depth === d ? " current" : ""}`}
                onClick={() => onDepth(d)}
              >
                {d}° {depthLabel(t, d)}
              </button>
            ))}
          </div>
        )}
      </div>
      <div className="graph-menu-anchor">
        <button
          type="button"
          className={`graph-btn${menu === "batch" ? " open" : ""}`}
          aria-expanded={menu === "batch"}
          onClick={() => onMenu(menu === "batch" ? null : "batch")}
        >
          {t("graph.batch", { n: batch })}
        </button>
        {menu === "batch" && (
          <div className="graph-menu glass-strong fade-up batch" role="menu">
            {BATCH_SIZES.map((size) => (
              <button
                key={size}
                type="button"
                role="menuitemradio"
                aria-checked={batch === size}
                className={`graph-menu-item${batch === size ? " current" : ""}`}
                onClick={() => onBatch(size)}
              >
                {size}
              </button>
            ))}
          </div>
        )}
      </div>
      {filter !== null ? (
        <>
          <span className="graph-sep" />
          <span className="graph-filtering">{t("graph.filtering", { n: drawn.contacts.length })}</span>
        </>
      ) : (
        drawn.paging && (
          <>
            <span className="graph-sep" />
            <button type="button" className="graph-btn" aria-label={t("graph.previous")} onClick={onPrevious}>
              ‹
            </button>
            <span className="graph-range">
              {formatNumber(lang, drawn.start + 1)}–{formatNumber(lang, drawn.lastShown)}
            </span>
            <button type="button" className="graph-btn" aria-label={t("graph.next")} onClick={onNext}>
              ›
            </button>
          </>
        )
      )}
    </div>
  );
}
