// Writes a greeting to get back in touch with one contact: run on open and on "换一句", copy,
// and mark the contact as contacted.
import { useCallback, useEffect, useRef, useState } from "react";

import type { Contact } from "../../data/records";
import { useT } from "../../i18n";
import type { AssistantFailure, AssistantResult } from "./askAssistant";
import { assistantContactView } from "./askAssistant";
import { answerText, DIALOG_FAILURE, greetingFor } from "./assistantTexts";
import "./assistant.css";

export type Ask = (task: "reconnect", extra: Record<string, unknown>) => Promise<AssistantResult>;

const COPIED_MS = 1600;

export function AssistantDialog({
  contact,
  ask,
  onClose,
  onLog,
}: {
  contact: Contact;
  ask: Ask;
  onClose: () => void;
  onLog?: (id: string) => void;
}) {
  const { t } = useT();
  const [loading, setLoading] = useState(true);
  const [text, setText] = useState("");
  const [failure, setFailure] = useState<AssistantFailure | null>(null);
  const [copied, setCopied] = useState(false);
  // A new contact starts over, as the dialog does when it opens.
  const [shownFor, setShownFor] = useState(contact);
  if (shownFor !== contact) {
    setShownFor(contact);
    setLoading(true);
    setFailure(null);
    setCopied(false);
  }
  // Only the latest request may fill the dialog.
  const latest = useRef(0);

  const request = useCallback(() => {
    const id = ++latest.current;
    void ask("reconnect", { contact: assistantContactView(contact) }).then((result) => {
      if (id !== latest.current) return;
      if (result.ok) setText(answerText(result.data));
      else setFailure(result.reason);
      setLoading(false);
    });
  }, [ask, contact]);

  useEffect(request, [request]);

  const again = () => {
    setLoading(true);
    setFailure(null);
    setCopied(false);
    request();
  };

  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), COPIED_MS);
    return () => clearTimeout(timer);
  }, [copied]);

  const copy = async () => {
    try {
      await navigator.clipboard.writeText(text);
      setCopied(true);
    } catch {
      // Nothing to tell: the text is on screen to select by hand.
    }
  };

  return (
    <div className="assistant-layer" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div className="assistant-dialog glass fade-up" role="dialog" aria-modal="true" aria-label={t("assistant.title")}>
        <div className="assistant-head">
          <div className="assistant-tile">✦</div>
          <div className="assistant-titles">
            <div className="assistant-title">{t("assistant.title")}</div>
            <div className="assistant-sub">{greetingFor(contact.name, t)}</div>
          </div>
          <button type="button" className="assistant-close" aria-label={t("common.close")} onClick={onClose}>
            <svg
              width="16"
              height="16"
              viewBox="0 0 24 24"
              fill="none"
              stroke="currentColor"
              strokeWidth="2"
              strokeLinecap="round"
            >
              <path d="M18 6 6 18M6 6l12 12" />
            </svg>
          </button>
        </div>
        <div className="assistant-text" aria-live="polite">
          {loading ? (
            <div className="assistant-loading">
              <span className="assistant-spinner" />
              {t("assistant.busy")}
            </div>
          ) : failure ? (
            <span className="assistant-failure">{t(DIALOG_FAILURE[failure])}</span>
          ) : (
            text || "—"
          )}
        </div>
        <div className="assistant-buttons">
          {!failure && (
            <button type="button" className="assistant-copy" disabled={loading || !text} onClick={() => void copy()}>
              <svg
                width="14"
                height="14"
                viewBox="0 0 24 24"
                fill="none"
                stroke="currentColor"
                strokeWidth="2"
                strokeLinecap="round"
                strokeLinejoin="round"
              >
                <rect x="9" y="9" width="13" height="13" rx="2" />
                <path d="M5 15H4a2 2 0 0 1-2-2V4a2 2 0 0 1 2-2h9a2 2 0 0 1 2 2v1" />
              </svg>
              {t(copied ? "assistant.copied" : "assistant.copy")}
            </button>
          )}
          <button type="button" className="assistant-again" disabled={loading} onClick={again}>
            <svg
              width="14"
              height="14"
              viewBox="0 0 24 24"
              fill="none"
              stroke="currentColor"
              strokeWidth="1.8"
              strokeLinecap="round"
              strokeLinejoin="round"
            >
              <path d="M21 12a9 9 0 1 1-2.64-6.36M21 3v6h-6" />
            </svg>
            {t("assistant.again")}
          </button>
          <span className="assistant-gap" />
          {onLog && !failure && (
            <button
              type="button"
              className="assistant-log"
              onClick={() => {
                onLog(contact.id);
                onClose();
              }}
            >
              ✓ {t("assistant.log")}
            </button>
          )}
        </div>
      </div>
    </div>
  );
}
