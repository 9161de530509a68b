// "定时提醒": the keep-in-touch switch and how often.
import type { ReminderSetting } from "../../data/records";
import { Switch } from "../../ui/Switch";
import { frequencyChoices, reminderView, toggledReminder } from "./panelRules";

export function ReminderBox({
  reminder,
  onReminder,
}: {
  reminder: ReminderSetting | null;
  onReminder: (setting: ReminderSetting) => void;
}) {
  const view = reminderView(reminder);
  return (
    <div className="panel-reminder">
      <div className="panel-reminder-row">
        <span id="panel-reminder-label">定期提醒联系</span>
        <Switch on={view.on} labelledBy="panel-reminder-label" onToggle={() => onReminder(toggledReminder(view))} />
      </div>
      {view.on && (
        <div className="panel-frequency">
          <span>每</span>
          <select
            className="panel-select"
            aria-label="提醒间隔（天）"
            value={view.frequency}
            onChange={(e) => onReminder({ frequency_days: Number(e.currentTarget.value), enabled: 1 })}
          >
            {frequencyChoices(view.frequency).map((n) => (
              <option key={n} value={n}>
                {n}
              </option>
            ))}
          </select>
          <span>天提醒一次（手机推送）</span>
        </div>
      )}
    </div>
  );
}
