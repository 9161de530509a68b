import { BATCH_SIZES, type Drawn } from "./drawn";
import { DEPTH_LABELS } from "./nodes";
import type { Mode } from "./scene";

const MODE_LABELS: Record<Mode, string> = { rotate: "⟳ 旋转", breathe: "◉ 呼吸", static: "⏸ 静止" };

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
  return (
    <div className="graph-bar glass" role="toolbar" aria-label="图谱控制">
      <span className="graph-count">
        共 <b>{drawn.total}</b> 位
      </span>
      <span className="graph-sep" />
      <button type="button" className="graph-btn" onClick={onReset}>
        ⌂ 复位
      </button>
      <button type="button" className="graph-btn" onClick={onMode}>
        {MODE_LABELS[mode]}
      </button>
      <div className="graph-menu-anchor">
        <button
          type="button"
          className={`graph-btn${menu === "depth" ? " open" : ""}`}
          aria-expanded={menu === "depth"}
          onClick={() => onMenu(menu === "depth" ? null : "depth")}
        >
          {depth}° {DEPTH_LABELS[depth - 1]}
        </button>
        {menu === "depth" && (
          <div className="graph-menu glass-strong fade-up depth" role="menu">
            {DEPTH_LABELS.map((label, i) => (
              <button
                key={label}
                type="button"
                role="menuitemradio"
                aria-checked={depth === i + 1}
                className={`graph-menu-item${depth === i + 1 ? " current" : ""}`}
                onClick={() => onDepth(i + 1)}
              >
                {i + 1}° {label}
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
          批 {batch}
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
          <span className="graph-filtering">筛选中 {drawn.contacts.length} 人</span>
        </>
      ) : (
        drawn.paging && (
          <>
            <span className="graph-sep" />
            <button type="button" className="graph-btn" aria-label="上一批" onClick={onPrevious}>
              ‹
            </button>
            <span className="graph-range">
              {drawn.start + 1}–{drawn.lastShown}
            </span>
            <button type="button" className="graph-btn" aria-label="下一批" onClick={onNext}>
              ›
            </button>
          </>
        )
      )}
    </div>
  );
}
