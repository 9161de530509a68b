// What the assistant dialog says for each way a request can fail, and whom it writes to.
import type { AssistantFailure } from "./askAssistant";

export const DIALOG_FAILURE: Record<AssistantFailure, string> = {
  unauth: "登录后即可使用 AI 助手",
  rate_limit: "今日 AI 额度已用完，明天再来",
  error: "AI 暂时不可用，稍后重试",
};

export const greetingFor = (name: string | null | undefined) => `给 ${name || "这位联系人"} 的问候`;

/** The greeting's text from an answer: trimmed, empty when there is none. */
export function answerText(data: Record<string, unknown>): string {
  return typeof data.text === "string" ? data.text.trim() : "";
}
