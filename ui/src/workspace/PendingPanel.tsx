// Stands in the contact panel's place while the panel is being built: names the selected contact
// and closes like the real one.
import type { Contact } from "../data/records";

export function PendingPanel({ contact, onClose }: { contact: Contact; onClose: () => void }) {
  return (
    <aside className="panel-pending glass-strong fade-up" aria-label="联系人详情">
      <h2 className="dialog-note-title">{contact.name}</h2>
      <p className="dialog-note-text">即将推出</p>
      <button type="button" className="empty-secondary" onClick={onClose}>
        关闭
      </button>
    </aside>
  );
}
