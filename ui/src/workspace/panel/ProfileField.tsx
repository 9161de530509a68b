// One field of the contact's profile: it shows what is stored and saves when left, by the field rules.
import { fieldSave } from "./panelRules";
import { useShownStored } from "./useShownStored";

export function ProfileField({
  label,
  stored,
  onSave,
  placeholder,
  type = "text",
  wide = false,
  saveRule = fieldSave,
}: {
  label: string;
  stored: string | null;
  onSave: (value: string | null) => void;
  placeholder?: string;
  type?: "text" | "email" | "tel";
  wide?: boolean;
  /** What leaving the field saves: `undefined` for nothing, `null` for cleared. */
  saveRule?: (stored: string | null, typed: string) => string | null | undefined;
}) {
  const ref = useShownStored<HTMLInputElement>(stored);
  return (
    <label className={`panel-field${wide ? " wide" : ""}`}>
      <span className="panel-field-caption">{label}</span>
      <input
        ref={ref}
        className="panel-input"
        type={type}
        defaultValue={stored ?? ""}
        placeholder={placeholder}
        onBlur={(e) => {
          const saved = saveRule(stored, e.currentTarget.value);
          if (saved !== undefined) onSave(saved);
        }}
      />
    </label>
  );
}
