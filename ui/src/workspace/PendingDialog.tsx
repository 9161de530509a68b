// Stands in the slot of a dialog that is still being built: says so, and closes like the real one.
import { Backdrop } from "../ui/Backdrop";

export function PendingDialog({ title, onClose }: { title: string; onClose: () => void }) {
  return (
    <Backdrop onClose={onClose}>
      <div className="dialog-note glass-strong fade-up" role="dialog" aria-label={title}>
        <div className="dialog-note-title">{title}</div>
        <p className="dialog-note-text">即将推出</p>
        <button type="button" className="empty-secondary" onClick={onClose}>
          关闭
        </button>
      </div>
    </Backdrop>
  );
}
