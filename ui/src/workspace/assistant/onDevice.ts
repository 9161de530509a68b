// The assistant's built-in answers, worked out on this device. They come from the very module the
// cloud function answers with when it has no model, so an answer reads the same wherever it was
// made; here no contact text leaves the device for it.
import { builtinAnswer, parseRequest } from "../../../../cloud/functions/ai-assist/assist.ts";
import { clientDate, type AssistantResult, type AssistantTask } from "./askAssistant";

/** Answers a request as the cloud function would without a model; a malformed one reads as "error". */
export function answerOnDevice(
  task: AssistantTask,
  extra: Record<string, unknown>,
  now: Date = new Date(),
): AssistantResult {
  const today = clientDate(now);
  try {
    const answer = builtinAnswer(parseRequest({ task, clientDate: today, ...extra }, today));
    return { ok: true, data: { ...answer } };
  } catch {
    return { ok: false, reason: "error" };
  }
}
