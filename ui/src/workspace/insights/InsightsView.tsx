// The insights view: four figures, the weekly picks, the strength bands, industries, and the strong
// relationships gone quiet.
import { useMemo } from "react";

import type { Contact } from "../../data/records";
import { useT } from "../../i18n";
import type { AssistantResult, AssistantTask } from "../assistant/askAssistant";
import { IndustryList } from "./IndustryList";
import { insightFigures } from "./insightsRules";
import { ReconnectList } from "./ReconnectList";
import { StatCard } from "./StatCard";
import { StrengthBands } from "./StrengthBands";
import { WeeklyPicks } from "./WeeklyPicks";
import "./insights.css";

export type Ask = (task: AssistantTask, extra: Record<string, unknown>) => Promise<AssistantResult>;

export function InsightsView({
  contacts,
  onSelect,
  onLog,
  onCompose,
  ask,
}: {
  contacts: readonly Contact[];
  onSelect: (c: Contact) => void;
  onLog: (id: string) => void;
  /** Opens the assistant's greeting dialog for a contact. */
  onCompose: (c: Contact) => void;
  ask: Ask;
}) {
  const { t } = useT();
  const figures = useMemo(() => insightFigures(contacts), [contacts]);
  return (
    <div className="insights fade-up">
      <h1 className="insights-title">{t("insights.title")}</h1>
      <p className="insights-lead">{t("insights.lead")}</p>
      <div className="insights-stats">
        <StatCard caption={t("insights.total")} value={figures.total} accent="var(--gold-light)" />
        <StatCard
          caption={t("insights.strong")}
          value={figures.strong}
          accent="#e0504f"
          note={t("insights.strong.note")}
        />
        <StatCard caption={t("insights.average")} value={figures.average} accent="#4aa3df" />
        <StatCard
          caption={t("insights.quiet")}
          value={figures.quiet}
          accent="#8a94a6"
          note={t("insights.quiet.note")}
        />
      </div>
      <WeeklyPicks contacts={contacts} ask={ask} onCompose={onCompose} />
      <StrengthBands bands={figures.bands} total={figures.total} />
      <div className="insights-pair">
        <IndustryList industries={figures.industries} />
        <ReconnectList entries={figures.reconnect} onSelect={onSelect} onCompose={onCompose} onLog={onLog} />
      </div>
    </div>
  );
}
