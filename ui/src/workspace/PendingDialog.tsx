// Stands in the slot of a dialog that is still being built: says so, and closes like the real one.
import { useEffect } from "react";

export function PendingDialog({
  title,
  onClose,
  closeOnEscape = false,
}: {
  title: string;
  onClose: () => void;
  /** For a layer that owns Escape itself (the palette). */
  closeOnEscape?: boolean;
}) {
  useEffect(() => {
    if (!closeOnEscape) return;
    const onKey = (e: KeyboardEvent) => e.key === "Escape" && onClose();
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [closeOnEscape, onClose]);
  return (
    <div className="dialog-backdrop" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div className="dialog-note glass-strong fade-up" role="dialog" aria-label={title}>
        <div className="dialog-note-title">{title}</div>
        <p className="dialog-note-text">即将推出</p>
        <button type="button" className="empty-secondary" onClick={onClose}>
          关闭
        </button>
      </div>
    </div>
  );
}
