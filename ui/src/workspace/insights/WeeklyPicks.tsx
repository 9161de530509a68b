// "本周该联系谁": the assistant picks three people to contact this week.
import { useMemo, useState } from "react";

import type { Contact } from "../../data/records";
import { useT, type MessageKey } from "../../i18n";
import { weeklyPayload } from "../assistant/askAssistant";
import type { Ask } from "./InsightsView";
import { contactsByName, initial, picksOf, WEEKLY_FAILURE, type Pick } from "./weeklyRules";

export function WeeklyPicks({
  contacts,
  ask,
  onCompose,
}: {
  contacts: readonly Contact[];
  ask: Ask;
  onCompose: (c: Contact) => void;
}) {
  const { t } = useT();
  const [picks, setPicks] = useState<Pick[] | null>(null);
  const [error, setError] = useState<MessageKey | null>(null);
  const [loading, setLoading] = useState(false);
  const byName = useMemo(() => contactsByName(contacts), [contacts]);

  const run = async () => {
    setLoading(true);
    setError(null);
    const result = await ask("weekly", weeklyPayload(contacts));
    if (result.ok) setPicks(picksOf(result.data));
    else setError(WEEKLY_FAILURE[result.reason]);
    setLoading(false);
  };

  const asked = picks !== null || error !== null;
  return (
    <section className="weekly glass" aria-label={t("insights.weekly")}>
      <div className="weekly-head">
        <span className="weekly-badge">✦</span>
        <span className="weekly-title">{t("insights.weekly")}</span>
        <span className="weekly-ai">{t("insights.ai")}</span>
        <span className="weekly-fill" />
        {asked && !loading && (
          <button type="button" className="weekly-again" onClick={() => void run()}>
            {t("insights.weekly.again")}
          </button>
        )}
      </div>
      {loading ? (
        <div className="weekly-loading">
          <span className="assistant-spinner" />
          {t("insights.weekly.busy")}
        </div>
      ) : !asked ? (
        <div className="weekly-intro">
          <p>{t("insights.weekly.intro")}</p>
          <button type="button" className="weekly-pick gold-fill" onClick={() => void run()}>
            {t("insights.weekly.pick")}
          </button>
        </div>
      ) : (
        <>
          {error && <p className="weekly-message">{t(error)}</p>}
          {picks && picks.length === 0 && !error && <p className="weekly-message">{t("insights.weekly.none")}</p>}
          {picks && picks.length > 0 && (
            <div className="weekly-grid">
              {picks.map((p, i) => {
                const contact = byName.get(p.name);
                return (
                  <div key={i} className="weekly-card">
                    <div className="weekly-who">
                      <span className="weekly-avatar gold-fill">{initial(p.name)}</span>
                      <span className="weekly-name">{p.name}</span>
                    </div>
                    <p className="weekly-reason">{p.reason}</p>
                    <p className="weekly-opener">{t("insights.weekly.opener", { text: p.opener })}</p>
                    {contact && (
                      <button type="button" className="weekly-compose" onClick={() => onCompose(contact)}>
                        ✦ {t("panel.compose")}
                      </button>
                    )}
                  </div>
                );
              })}
            </div>
          )}
        </>
      )}
    </section>
  );
}
