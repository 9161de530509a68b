// "定时提醒": the keep-in-touch switch and how often.
import type { ReminderSetting } from "../../data/records";
import { formatNumber, useT } from "../../i18n";
import { Switch } from "../../ui/Switch";
import { frequencyChoices, reminderView, toggledReminder } from "./panelRules";

export function ReminderBox({
  reminder,
  onReminder,
}: {
  reminder: ReminderSetting | null;
  onReminder: (setting: ReminderSetting) => void;
}) {
  const { t, parts, lang } = useT();
  const view = reminderView(reminder);
  // The sentence around the drop-down, which stands where the number of days is written.
  const [before = "", , after = ""] = parts("panel.reminder.every", { n: view.frequency }, "n");
  return (
    <div className="panel-reminder">
      <div className="panel-reminder-row">
        <span id="panel-reminder-label">{t("panel.reminder.switch")}</span>
        <Switch on={view.on} labelledBy="panel-reminder-label" onToggle={() => onReminder(toggledReminder(view))} />
      </div>
      {view.on && (
        <div className="panel-frequency">
          {before.trim() && <span>{before.trim()}</span>}
          <select
            className="panel-select"
            aria-label={t("panel.reminder.interval")}
            value={view.frequency}
            onChange={(e) => onReminder({ frequency_days: Number(e.currentTarget.value), enabled: 1 })}
          >
            {frequencyChoices(view.frequency).map((n) => (
              <option key={n} value={n}>
                {formatNumber(lang, n)}
              </option>
            ))}
          </select>
          {after.trim() && <span>{after.trim()}</span>}
        </div>
      )}
    </div>
  );
}
