import { expect, test } from "vitest";

import { handleAssist } from "../../../../cloud/functions/ai-assist/assist.ts";
import { newContactRecord } from "../../data/records";
import { assistantContactView, classifyPayload, weeklyPayload, type AssistantTask } from "./askAssistant";
import { answerOnDevice } from "./onDevice";

const NOW = new Date(2026, 5, 30, 9, 0);
const zhou = newContactRecord({
  id: "c1",
  user_id: "u",
  name: "周杰",
  company: "招商银行",
  role: "客户经理",
  preferences: "登山、咖啡",
  birthday: "1990-07-04",
  last_contact_at: "2026-03-01T08:00:00.000Z",
  strength: 80,
});
const wu = newContactRecord({ id: "c2", user_id: "u", name: "吴敏", strength: 30 });

test.each<[AssistantTask, Record<string, unknown>]>([
  ["reconnect", { contact: assistantContactView(zhou) }],
  ["summary", { contact: assistantContactView(zhou) }],
  ["classify", classifyPayload(zhou)],
  ["weekly", weeklyPayload([zhou, wu])],
])("%s: the answer made here is the cloud function's built-in answer", async (task, extra) => {
  const here = answerOnDevice(task, extra, NOW);
  const cloud = await handleAssist(
    "u",
    { task, clientDate: "2026-06-30", ...extra },
    { takeQuota: async () => true, model: null },
  );
  expect(cloud.status).toBe(200);
  expect(here).toEqual({ ok: true, data: cloud.body });
});

test("the answers speak of the contact", () => {
  const summary = answerOnDevice("summary", { contact: assistantContactView(zhou) }, NOW);
  expect(summary.ok && summary.data.text).toContain("周杰");
  expect(answerOnDevice("classify", classifyPayload(zhou), NOW)).toMatchObject({
    ok: true,
    data: { industry: "金融" },
  });
});

test("a request the function would refuse reads as an error", () => {
  expect(answerOnDevice("summary", { contact: "not a contact" }, NOW)).toEqual({ ok: false, reason: "error" });
  expect(answerOnDevice("weekly", { contacts: 3 }, NOW)).toEqual({ ok: false, reason: "error" });
});
