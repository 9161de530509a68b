// The side panel in which one contact is read and edited, field by field.
import { useState } from "react";

import type { Category, Contact, ReminderSetting } from "../../data/records";
import { formatNumber, useT } from "../../i18n";
import { daysSince } from "../../ui/daysSince";
import type { ActionId } from "../actions/actionList";
import type { ActionView } from "../actions/actionViews";
import type { AssistantResult, AssistantTask } from "../assistant/askAssistant";
import { classifyPayload } from "../assistant/askAssistant";
import { tint } from "../../theme/contactColours";
import { TagPicker } from "../tags/TagPicker";
import { initial } from "../insights/weeklyRules";
import {
  avatarColour,
  fieldSave,
  guessChanges,
  guessOffered,
  birthdaySave,
  lastContactText,
  nameSave,
} from "./panelRules";
import { ProfileField } from "./ProfileField";
import { ReminderBox } from "./ReminderBox";
import { StatTile } from "./StatTile";
import { SummaryBox } from "./SummaryBox";
import "./panel.css";
import { useShownStored } from "./useShownStored";

export type Ask = (task: AssistantTask, extra: Record<string, unknown>) => Promise<AssistantResult>;

type Patch = Partial<Omit<Contact, "id" | "user_id">>;

/** How each of the footer's actions looks. */
const FOOTER_LOOK: Partial<Record<ActionId, string>> = { compose: "panel-compose", log: "panel-log gold-fill" };

export interface ContactPanelProps {
  contact: Contact;
  categories: readonly Category[];
  catColor: Readonly<Record<string, string>>;
  reminder: ReminderSetting | null;
  ask: Ask;
  onClose: () => void;
  onAssign: (id: string, tagId: string | null) => void;
  onCreate: (name: string, color: string) => Promise<Category | null>;
  onUpdate: (id: string, patch: Patch) => void;
  onLog: (id: string) => void;
  onReminder: (id: string, setting: ReminderSetting) => void;
  /** The footer's actions, on the contact shown. */
  actions: readonly ActionView[];
}

export function ContactPanel(props: ContactPanelProps) {
  const { contact: c, ask, onUpdate } = props;
  const { t, lang } = useT();
  const [guessing, setGuessing] = useState(false);
  const nameField = useShownStored<HTMLInputElement>(c.name);
  const notesField = useShownStored<HTMLTextAreaElement>(c.notes);

  const save = (field: keyof Patch) => (value: string | null) => onUpdate(c.id, { [field]: value });

  const guess = async () => {
    const asked = c;
    setGuessing(true);
    const result = await ask("classify", classifyPayload(asked));
    setGuessing(false);
    const changes = result.ok ? guessChanges(asked, result.data, t("remind.list.sep")) : null;
    if (!changes) return;
    onUpdate(asked.id, changes);
  };

  const colour = avatarColour(c, props.catColor);
  const last = lastContactText(daysSince(c.last_contact_at), t);
  const line = [c.role, c.company].filter(Boolean).join(" · ") || "—";

  return (
    <aside className="contact-panel" aria-label={t("panel.label")}>
      <div className="panel-card glass-strong">
        <button type="button" className="panel-close" aria-label={t("common.close")} onClick={props.onClose}>
          ✕
        </button>
        <div key={c.id} className="panel-body">
          <div className="panel-head">
            <div
              className="panel-avatar"
              style={{
                background: `radial-gradient(circle at 35% 30%, ${colour}, ${tint(colour, 60)})`,
                boxShadow: `0 0 30px -6px ${tint(colour, 53)}`,
              }}
            >
              {initial(c.name)}
            </div>
            <input
              ref={nameField}
              className="panel-name"
              aria-label={t("field.name")}
              defaultValue={c.name ?? ""}
              onBlur={(e) => {
                const name = nameSave(c.name, e.currentTarget.value);
                if (name !== undefined) onUpdate(c.id, { name });
              }}
            />
            <div className="panel-line">{line}</div>
            <div className="panel-tag">
              <TagPicker
                value={c.category_id}
                categories={props.categories}
                catColor={props.catColor}
                size="medium"
                onChange={(tagId) => props.onAssign(c.id, tagId)}
                onCreate={props.onCreate}
              />
            </div>
          </div>

          <SummaryBox key={c.id} contact={c} ask={ask} />

          <section className="panel-section" aria-label={t("panel.reminders")}>
            <div className="panel-caption">{t("panel.reminders")}</div>
            <ReminderBox reminder={props.reminder} onReminder={(setting) => props.onReminder(c.id, setting)} />
          </section>

          <section className="panel-section" aria-label={t("panel.profile")}>
            <div className="panel-caption">{t("panel.profile")}</div>
            {guessOffered(c) && (
              <button type="button" className="panel-guess" disabled={guessing} onClick={() => void guess()}>
                {guessing ? (
                  <>
                    <span className="panel-guess-spinner" /> {t("panel.guessing")}
                  </>
                ) : (
                  `✦ ${t("panel.guess")}`
                )}
              </button>
            )}
            <div className="panel-grid">
              <ProfileField
                label={t("field.birthday")}
                stored={c.birthday}
                placeholder={t("field.birthday.hint")}
                saveRule={birthdaySave}
                onSave={save("birthday")}
              />
              <ProfileField label={t("field.phone")} type="tel" stored={c.phone} onSave={save("phone")} />
              <ProfileField label={t("field.city")} stored={c.city} onSave={save("city")} />
              <ProfileField label={t("field.industry")} stored={c.industry} onSave={save("industry")} />
              <ProfileField label={t("field.role")} stored={c.role} onSave={save("role")} />
              <ProfileField label={t("field.company")} stored={c.company} onSave={save("company")} />
              <ProfileField label={t("field.email")} type="email" wide stored={c.email} onSave={save("email")} />
              <ProfileField
                label={t("field.preferences")}
                wide
                placeholder={t("panel.preferences.hint")}
                stored={c.preferences}
                onSave={save("preferences")}
              />
              <ProfileField
                label={t("field.resource_tags")}
                wide
                placeholder={t("panel.resources.hint")}
                stored={c.resource_tags}
                onSave={save("resource_tags")}
              />
            </div>
            <label className="panel-field wide panel-notes">
              <span className="panel-field-caption">{t("field.notes")}</span>
              <textarea
                ref={notesField}
                className="panel-input"
                rows={3}
                placeholder={t("panel.notes.hint")}
                defaultValue={c.notes ?? ""}
                onBlur={(e) => {
                  const saved = fieldSave(c.notes, e.currentTarget.value);
                  if (saved !== undefined) onUpdate(c.id, { notes: saved });
                }}
              />
            </label>
          </section>

          <section className="panel-section" aria-label={t("panel.relation")}>
            <div className="panel-caption">{t("panel.relation")}</div>
            <div className="panel-grid">
              <StatTile caption={t("panel.tile.count")} value={formatNumber(lang, c.interaction_count)} />
              <StatTile caption={t("panel.tile.strength")} value={formatNumber(lang, c.strength)} />
              <StatTile caption={t("panel.tile.last")} value={last.text} warn={last.warn} />
              <StatTile caption={t("field.met_at")} value={c.met_at || "—"} />
            </div>
          </section>
        </div>
        <div className="panel-footer">
          {props.actions.map((a) => (
            <button
              key={a.id}
              type="button"
              className={FOOTER_LOOK[a.id]}
              disabled={!a.enabled}
              onClick={() => a.run()}
            >
              {a.mark} {a.name}
            </button>
          ))}
        </div>
      </div>
    </aside>
  );
}
