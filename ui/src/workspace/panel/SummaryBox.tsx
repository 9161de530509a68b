// The assistant's summary of the relationship with the contact shown. The panel keys it by contact,
// so another contact starts with none, and an answer for a contact no longer shown lands nowhere.
import { useRef, useState } from "react";

import type { Contact } from "../../data/records";
import { useT } from "../../i18n";
import { assistantContactView } from "../assistant/askAssistant";
import { answerText } from "../assistant/assistantTexts";
import type { Ask } from "./ContactPanel";
import { SUMMARY_FAILURE } from "./panelRules";

export function SummaryBox({ contact, ask }: { contact: Contact; ask: Ask }) {
  const { t } = useT();
  const [text, setText] = useState("");
  const [busy, setBusy] = useState(false);
  // Only the latest question may answer.
  const asking = useRef(0);

  const summarise = async () => {
    const id = ++asking.current;
    setBusy(true);
    const result = await ask("summary", { contact: assistantContactView(contact) });
    if (id !== asking.current) return;
    setText(result.ok ? answerText(result.data) : t(SUMMARY_FAILURE[result.reason]));
    setBusy(false);
  };
  return (
    <div className="panel-summary">
      {!text && !busy ? (
        <button type="button" className="panel-summary-ask" onClick={() => void summarise()}>
          ✦ {t("panel.summary.ask")}
        </button>
      ) : (
        <div className="panel-summary-row">
          <span className="panel-summary-mark">✦</span>
          <p className={`panel-summary-text${busy ? " busy" : ""}`} aria-live="polite">
            {busy ? t("panel.summary.busy") : text}
          </p>
          {!busy && (
            <button
              type="button"
              className="panel-summary-again"
              title={t("panel.summary.again")}
              aria-label={t("panel.summary.again")}
              onClick={() => void summarise()}
            >
              ↻
            </button>
          )}
        </div>
      )}
    </div>
  );
}
