import { act, useState } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, expect, test } from "vitest";

import { newContactRecord, type Contact } from "../../data/records";
import type { AssistantResult } from "../assistant/askAssistant";
import { InsightsView } from "./InsightsView";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

afterEach(() => {
  document.body.innerHTML = "";
});

const DAY = 86_400_000;
const ago = (days: number) => new Date(Date.now() - days * DAY - 60_000).toISOString();
const contact = (id: string, strength: number, days: number | null, name = id) =>
  newContactRecord({ id, user_id: "u", name, strength, last_contact_at: days === null ? null : ago(days) });

/** The view over contacts kept like the workspace keeps them: logging a contact makes it recent. */
async function render(contacts: Contact[], answer: AssistantResult = { ok: false, reason: "unauth" }) {
  const selected: string[] = [];
  const asked: unknown[] = [];
  const composed: string[] = [];
  function Harness() {
    const [list, setList] = useState(contacts);
    return (
      <InsightsView
        contacts={list}
        onSelect={(c) => selected.push(c.id)}
        onLog={(id) =>
          setList((l) => l.map((c) => (c.id === id ? { ...c, last_contact_at: new Date().toISOString() } : c)))
        }
        onCompose={(c) => composed.push(c.id)}
        ask={async (task, extra) => {
          asked.push({ task, ...extra });
          return answer;
        }}
      />
    );
  }
  const container = document.createElement("div");
  document.body.append(container);
  await act(async () => createRoot(container).render(<Harness />));
  const cards = () => [...container.querySelectorAll(".stat-value")].map((e) => Number(e.textContent));
  const rows = () => [...container.querySelectorAll(".reconnect-row")];
  const button = (label: string) =>
    [...container.querySelectorAll("button")].find((b) => b.textContent?.includes(label)) as HTMLButtonElement;
  const click = (el: Element) => act(async () => (el as HTMLElement).click());
  return { container, cards, rows, button, click, selected, asked, composed };
}

test("one contact of strength 75 reads 1, 1, 75, 0 and fills the bar with the core colour", async () => {
  const v = await render([contact("a", 75, 3)]);
  expect(v.cards()).toEqual([1, 1, 75, 0]);
  const segments = [...v.container.querySelectorAll<HTMLElement>(".bands-segment")];
  expect(segments.map((s) => [s.title, s.style.width])).toEqual([["核心 1", "100%"]]);
  expect(v.container.querySelector(".bands-legend")!.textContent).toBe("核心 1中坚 0较弱 0");
});

test("the reconnect list and the quiet card: thresholds, logging, and what a click selects", async () => {
  const v = await render([
    contact("sixty", 80, 60),
    contact("ninety", 80, 90),
    contact("weak", 49, 365),
    contact("never", 90, null),
  ]);
  expect(v.rows().map((r) => r.querySelector(".reconnect-days")!.textContent)).toEqual(["90 天", "60 天"]);
  expect(v.cards()[3]).toBe(2);
  // The buttons do not select the row; the row itself does.
  await v.click(v.rows()[1]!.querySelector(".reconnect-compose")!);
  expect(v.composed).toEqual(["sixty"]);
  await v.click(v.rows()[0]!.querySelector(".reconnect-log")!);
  expect(v.selected).toEqual([]);
  expect(v.rows().map((r) => r.querySelector(".reconnect-name")!.textContent)).toEqual(["sixty"]);
  expect(v.cards()[3]).toBe(1);
  await v.click(v.rows()[0]!);
  expect(v.selected).toEqual(["sixty"]);
});

test.each([
  [{ ok: false, reason: "unauth" }, "登录后即可使用"],
  [{ ok: false, reason: "rate_limit" }, "今日额度已用完"],
  [{ ok: false, reason: "error" }, "AI 暂时不可用"],
  [{ ok: true, data: {} }, "暂无建议，联系人还不够多"],
] as const)("weekly picks answered with %j say %s", async (answer, text) => {
  const v = await render([contact("a", 60, 1)], answer);
  await v.click(v.button("AI 挑选"));
  expect(v.container.querySelector(".weekly-message")!.textContent).toBe(text);
  expect(v.button("重新生成")).toBeDefined();
});

test("five picks show three; a pick offers a greeting only when a contact has its name", async () => {
  const picks = ["Ann", "Bob", "Nobody", "Dan", "Eve"].map((name) => ({
    name,
    reason: "久未联系",
    opener: "最近好吗",
  }));
  const v = await render([contact("1", 60, 1, "Ann"), contact("2", 50, 1, "Bob")], { ok: true, data: { picks } });
  await v.click(v.button("AI 挑选"));
  expect(v.asked).toEqual([
    { task: "weekly", contacts: [expect.objectContaining({ name: "Ann" }), expect.objectContaining({ name: "Bob" })] },
  ]);
  const cards = [...v.container.querySelectorAll(".weekly-card")];
  expect(cards.map((c) => c.querySelector(".weekly-name")!.textContent)).toEqual(["Ann", "Bob", "Nobody"]);
  expect(cards.map((c) => Boolean(c.querySelector(".weekly-compose")))).toEqual([true, true, false]);
  expect(cards[0]!.querySelector(".weekly-opener")!.textContent).toBe("“最近好吗”");
  await v.click(cards[1]!.querySelector(".weekly-compose")!);
  expect(v.composed).toEqual(["2"]);
});
