// The side panel in which one contact is read and edited, field by field.
import { useState } from "react";

import type { Category, Contact, ReminderSetting } from "../../data/records";
import { daysSince } from "../../ui/daysSince";
import type { AssistantResult, AssistantTask } from "../assistant/askAssistant";
import { classifyPayload } from "../assistant/askAssistant";
import { AssistantDialog } from "../assistant/AssistantDialog";
import { tint } from "../tags/tagRules";
import { TagPicker } from "../tags/TagPicker";
import { initial } from "../insights/weeklyRules";
import {
  avatarColour,
  fieldSave,
  guessChanges,
  guessOffered,
  isIsoDate,
  lastContactText,
  nameSave,
} from "./panelRules";
import { ProfileField } from "./ProfileField";
import { ReminderBox } from "./ReminderBox";
import { StatTile } from "./StatTile";
import { SummaryBox } from "./SummaryBox";
import "./panel.css";

export type Ask = (task: AssistantTask, extra: Record<string, unknown>) => Promise<AssistantResult>;

type Patch = Partial<Omit<Contact, "id" | "user_id">>;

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
}

export function ContactPanel(props: ContactPanelProps) {
  const { contact: c, ask, onUpdate } = props;
  const [dialogOpen, setDialogOpen] = useState(false);
  const [guessing, setGuessing] = useState(false);
  // Raised when a guess has changed fields: the form is built again from what is stored.
  const [generation, setGeneration] = useState(0);

  const save = (field: keyof Patch) => (value: string | null) => onUpdate(c.id, { [field]: value });

  const guess = async () => {
    const asked = c;
    setGuessing(true);
    const result = await ask("classify", classifyPayload(asked));
    setGuessing(false);
    const changes = result.ok ? guessChanges(asked, result.data) : null;
    if (!changes) return;
    onUpdate(asked.id, changes);
    setGeneration((g) => g + 1);
  };

  const colour = avatarColour(c, props.catColor);
  const last = lastContactText(daysSince(c.last_contact_at));
  const line = [c.role, c.company].filter(Boolean).join(" · ") || "—";

  return (
    <aside className="contact-panel" aria-label="联系人详情">
      <div className="panel-card glass-strong">
        <button type="button" className="panel-close" aria-label="关闭" onClick={props.onClose}>
          ✕
        </button>
        <div key={`${c.id}:${generation}`} className="panel-body">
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
              className="panel-name"
              aria-label="姓名"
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

          <section className="panel-section" aria-label="定时提醒">
            <div className="panel-caption">定时提醒</div>
            <ReminderBox reminder={props.reminder} onReminder={(setting) => props.onReminder(c.id, setting)} />
          </section>

          <section className="panel-section" aria-label="档案">
            <div className="panel-caption">档案</div>
            {guessOffered(c) && (
              <button type="button" className="panel-guess" disabled={guessing} onClick={() => void guess()}>
                {guessing ? (
                  <>
                    <span className="panel-guess-spinner" /> AI 推断中…
                  </>
                ) : (
                  "✦ AI 补全行业 / 标签"
                )}
              </button>
            )}
            <div className="panel-grid">
              <ProfileField
                label="生日"
                type={isIsoDate(c.birthday) ? "date" : "text"}
                stored={c.birthday}
                onSave={save("birthday")}
              />
              <ProfileField label="电话" type="tel" stored={c.phone} onSave={save("phone")} />
              <ProfileField label="城市" stored={c.city} onSave={save("city")} />
              <ProfileField label="行业" stored={c.industry} onSave={save("industry")} />
              <ProfileField label="职位" stored={c.role} onSave={save("role")} />
              <ProfileField label="公司" stored={c.company} onSave={save("company")} />
              <ProfileField label="邮箱" type="email" wide stored={c.email} onSave={save("email")} />
              <ProfileField
                label="喜好"
                wide
                placeholder="爱好、口味、忌讳…"
                stored={c.preferences}
                onSave={save("preferences")}
              />
              <ProfileField
                label="资源标签"
                wide
                placeholder="逗号分隔"
                stored={c.resource_tags}
                onSave={save("resource_tags")}
              />
            </div>
            <label className="panel-field wide panel-notes">
              <span className="panel-field-caption">备注</span>
              <textarea
                className="panel-input"
                rows={3}
                placeholder="记点什么…"
                defaultValue={c.notes ?? ""}
                onBlur={(e) => {
                  const saved = fieldSave(c.notes, e.currentTarget.value);
                  if (saved !== undefined) onUpdate(c.id, { notes: saved });
                }}
              />
            </label>
          </section>

          <section className="panel-section" aria-label="关系">
            <div className="panel-caption">关系</div>
            <div className="panel-grid">
              <StatTile caption="联系次数" value={String(c.interaction_count)} />
              <StatTile caption="强度分数" value={String(c.strength)} />
              <StatTile caption="最近联系" value={last.text} warn={last.warn} />
              <StatTile caption="认识于" value={c.met_at || "—"} />
            </div>
          </section>
        </div>
        <div className="panel-footer">
          <button type="button" className="panel-compose" onClick={() => setDialogOpen(true)}>
            ✦ AI 起草问候
          </button>
          <button type="button" className="panel-log gold-fill" onClick={() => props.onLog(c.id)}>
            ✓ 记一次联系
          </button>
        </div>
      </div>
      {dialogOpen && <AssistantDialog contact={c} ask={ask} onClose={() => setDialogOpen(false)} onLog={props.onLog} />}
    </aside>
  );
}
