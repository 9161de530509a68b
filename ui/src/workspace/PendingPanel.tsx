// Stands in the contact panel's slot until the panel is built: names the selected contact and
// closes like the real one.
import type { Contact } from "../data/records";
import { shownName } from "./contactLook";

export function PendingPanel({ contact, onClose }: { contact: Contact | null; onClose: () => void }) {
  if (!contact) return null;
  return (
    <aside className="pending-panel glass-strong fade-up" aria-label="联系人详情">
      <div className="dialog-head">
        <h2 className="dialog-title">{shownName(contact.name)}</h2>
        <button type="button" className="dialog-close" aria-label="关闭" onClick={onClose}>
          ✕
        </button>
      </div>
      <p className="dialog-note-text">即将推出</p>
    </aside>
  );
}
