// Four fields make a contact; everything else is filled in afterwards in the contact panel.
import { useState, type KeyboardEvent } from "react";

import { Backdrop } from "../../ui/Backdrop";
import type { NewContactForm } from "../store";
import "./newcontact.css";

const EMPTY = { name: "", company: "", role: "", phone: "" };
type Field = keyof typeof EMPTY;

export function NewContactDialog({
  onClose,
  onCreate,
}: {
  onClose: () => void;
  onCreate: (form: Required<NewContactForm>) => void;
}) {
  const [form, setForm] = useState(EMPTY);
  const name = form.name.trim();

  const submit = () => {
    if (!name) return;
    // The dialog does not wait: the workspace's toast tells how the creation went.
    onCreate({ name, company: form.company.trim(), role: form.role.trim(), phone: form.phone.trim() });
    onClose();
  };

  const keys = (e: KeyboardEvent) => {
    // Enter that ends an input method's composition only picks the characters.
    if (e.key === "Enter" && !e.nativeEvent.isComposing) {
      e.preventDefault();
      submit();
    } else if (e.key === "Escape") {
      onClose();
    }
  };

  const field = (key: Field, caption: string, placeholder: string) => (
    <label className="newcontact-field">
      <span className="newcontact-caption">{caption}</span>
      <input
        className="field-box newcontact-input"
        value={form[key]}
        placeholder={placeholder}
        autoFocus={key === "name"}
        onChange={(e) => setForm({ ...form, [key]: e.target.value })}
        onKeyDown={keys}
      />
    </label>
  );

  return (
    <Backdrop onClose={onClose}>
      <div className="dialog newcontact glass-strong fade-up" role="dialog" aria-modal="true" aria-label="新建联系人">
        <div className="dialog-head">
          <h2 className="dialog-title">新建联系人</h2>
          <button type="button" className="dialog-close" aria-label="关闭" onClick={onClose}>
            ✕
          </button>
        </div>
        <div className="newcontact-fields">
          {field("name", "姓名 *", "必填")}
          <div className="newcontact-pair">
            {field("company", "公司", "选填")}
            {field("role", "职位", "选填")}
          </div>
          {field("phone", "电话", "选填")}
        </div>
        <button type="button" className="dialog-primary newcontact-create gold-fill" disabled={!name} onClick={submit}>
          创建
        </button>
        <p className="newcontact-note">建好后点开可补充生日/喜好/备注等</p>
      </div>
    </Backdrop>
  );
}
