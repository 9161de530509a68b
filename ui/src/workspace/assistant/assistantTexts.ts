// What the assistant dialog says for each way a request can fail, and whom it writes to.
import type { MessageKey, Translate } from "../../i18n";
import type { AssistantFailure } from "./askAssistant";

export const DIALOG_FAILURE: Record<AssistantFailure, MessageKey> = {
  unauth: "assistant.fail.unauth",
  rate_limit: "assistant.fail.rate",
  error: "assistant.fail.error",
};

export const greetingFor = (name: string | null | undefined, t: Translate) =>
  t("assistant.for", { name: name || t("assistant.someone") });

/** The greeting's text from an answer: trimmed, empty when there is none. */
export function answerText(data: Record<string, unknown>): string {
  return typeof data.text === "string" ? data.text.trim() : "";
}
