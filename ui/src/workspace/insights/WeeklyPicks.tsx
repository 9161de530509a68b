// "本周该联系谁": the assistant picks three people to contact this week.
import { useMemo, useState } from "react";

import type { Contact } from "../../data/records";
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
  const [picks, setPicks] = useState<Pick[] | null>(null);
  const [error, setError] = useState<string | null>(null);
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
    <section className="weekly glass" aria-label="本周该联系谁">
      <div className="weekly-head">
        <span className="weekly-badge">✦</span>
        <span className="weekly-title">本周该联系谁</span>
        <span className="weekly-ai">AI</span>
        <span className="weekly-fill" />
        {asked && !loading && (
          <button type="button" className="weekly-again" onClick={() => void run()}>
            重新生成
          </button>
        )}
      </div>
      {loading ? (
        <div className="weekly-loading">
          <span className="assistant-spinner" />
          AI 正在分析你的关系网络…
        </div>
      ) : !asked ? (
        <div className="weekly-intro">
          <p>让 AI 综合强度、久未联系、生日临近，挑出本周最该主动维护的 3 个人。</p>
          <button type="button" className="weekly-pick gold-fill" onClick={() => void run()}>
            AI 挑选
          </button>
        </div>
      ) : (
        <>
          {error && <p className="weekly-message">{error}</p>}
          {picks && picks.length === 0 && !error && <p className="weekly-message">暂无建议，联系人还不够多</p>}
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
                    <p className="weekly-opener">“{p.opener}”</p>
                    {contact && (
                      <button type="button" className="weekly-compose" onClick={() => onCompose(contact)}>
                        ✦ AI 起草问候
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
