// Assistant requests against the real local cloud's assistant function, through the official client.
import { beforeAll, expect, inject, test } from "vitest";

import { newContactRecord } from "../../src/data/records";
import { askAssistant, assistantContactView } from "../../src/workspace/assistant/askAssistant";
import { cloudSql, newClient, signInBehind, signUp } from "./cloudHarness";

const cloud = inject("cloud");
let email: string;
let userId: string;

beforeAll(async () => {
  ({ email, userId } = await signUp(cloud));
});

const ann = newContactRecord({ id: "a1", user_id: "u", name: "Ann", company: "Acme", role: "CTO", strength: 80 });

test("a signed-in account gets answers for its tasks", async () => {
  const { client } = await signInBehind(cloud, email);
  const summary = await askAssistant(client, "summary", { contact: assistantContactView(ann) });
  expect(summary.ok).toBe(true);
  expect(summary.ok && typeof summary.data.text).toBe("string");
  const classify = await askAssistant(client, "classify", { name: "Ann", company: "Acme", role: "CTO" });
  expect(classify.ok && Array.isArray(classify.data.tags)).toBe(true);
});

test("without a session nothing is sent and the answer is unauth", async () => {
  let sent = 0;
  const client = newClient(cloud);
  const original = globalThis.fetch;
  globalThis.fetch = (...args) => {
    sent++;
    return original(...args);
  };
  try {
    expect(await askAssistant(client, "summary", { contact: assistantContactView(ann) })).toEqual({
      ok: false,
      reason: "unauth",
    });
    expect(await askAssistant(null, "weekly", { contacts: [] })).toEqual({ ok: false, reason: "unauth" });
  } finally {
    globalThis.fetch = original;
  }
  expect(sent).toBe(0);
});

test("today's quota used up reads as rate_limit, and a dropped connection as error", async () => {
  const { client, net } = await signInBehind(cloud, email);
  // The function counts use per UTC day.
  await cloudSql(
    cloud,
    "insert into public.ai_assist_usage (user_id, day, count) values ($1, $2, 100000) on conflict (user_id, day) do update set count = 100000",
    [userId, new Date().toISOString().slice(0, 10)],
  );
  expect(await askAssistant(client, "reconnect", { contact: assistantContactView(ann) })).toEqual({
    ok: false,
    reason: "rate_limit",
  });
  net.down = true;
  expect(await askAssistant(client, "reconnect", { contact: assistantContactView(ann) })).toEqual({
    ok: false,
    reason: "error",
  });
});
