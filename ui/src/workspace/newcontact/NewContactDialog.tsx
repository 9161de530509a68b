// Four fields make a contact; everything else is filled in afterwards in the contact panel.
import { useState, type KeyboardEvent } from "react";

import { useT } from "../../i18n";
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
  const { t } = useT();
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
      <div
        className="dialog newcontact glass-strong fade-up"
        role="dialog"
        aria-modal="true"
        aria-label={t("shell.newcontact")}
      >
        <div className="dialog-head">
          <h2 className="dialog-title">{t("shell.newcontact")}</h2>
          <button type="button" className="dialog-close" aria-label={t("common.close")} onClick={onClose}>
            ✕
          </button>
        </div>
        <div className="newcontact-fields">
          {field("name", `${t("field.name")} *`, t("newcontact.required"))}
          <div className="newcontact-pair">
            {field("company", t("field.company"), t("newcontact.optional"))}
            {field("role", t("field.role"), t("newcontact.optional"))}
          </div>
          {field("phone", t("field.phone"), t("newcontact.optional"))}
        </div>
        <button type="button" className="dialog-primary newcontact-create gold-fill" disabled={!name} onClick={submit}>
          {t("newcontact.create")}
        </button>
        <p className="newcontact-note">{t("newcontact.note")}</p>
      </div>
    </Backdrop>
  );
}
