import { act } from "react";
import { findLayer } from "../layers/layers";
import { createRoot } from "react-dom/client";
import { afterEach, expect, test } from "vitest";

import { newContactRecord, type Contact, type ReminderSetting } from "../../data/records";
import { getLang, translate } from "../../i18n";
import { PANEL_ACTIONS } from "../actions/actionList";
import { actionViews } from "../actions/actionViews";
import type { AssistantResult } from "../assistant/askAssistant";
import { startedOver } from "../memorySource";
import { ContactPanel } from "./ContactPanel";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

afterEach(() => {
  document.body.innerHTML = "";
});

const ann = newContactRecord({ id: "a", user_id: "u", name: "Ann", company: "Acme", industry: "金融", phone: "123" });
const bob = newContactRecord({ id: "b", user_id: "u", name: "Bob" });

/** The panel over one contact; every action it calls is recorded. */
async function render(
  contact: Contact,
  answers: Partial<Record<string, AssistantResult>> = {},
  reminder: ReminderSetting | null = null,
) {
  // The footer's actions run on the selected contact of a workspace over Ann and Bob.
  const { store, source } = await startedOver({ contacts: [ann, bob], categories: [], reminders: {} });
  const writes = source.calls;
  const t = (key: Parameters<typeof translate>[1], values?: Parameters<typeof translate>[2]) =>
    translate(getLang(), key, values);
  const calls: unknown[][] = [];
  const pending: ((r: AssistantResult) => void)[] = [];
  const container = document.createElement("div");
  document.body.append(container);
  const root = createRoot(container);
  const show = (c: Contact, r: ReminderSetting | null = reminder) =>
    act(async () => {
      store.select(c);
      root.render(
        <ContactPanel
          contact={c}
          categories={[]}
          catColor={{}}
          reminder={r}
          ask={(task) =>
            answers[task] ? Promise.resolve(answers[task]) : new Promise<AssistantResult>((done) => pending.push(done))
          }
          onClose={() => calls.push(["close"])}
          onAssign={(...a) => calls.push(["assign", ...a])}
          onCreate={async () => null}
          onUpdate={(...a) => calls.push(["update", ...a])}
          onLog={(...a) => calls.push(["log", ...a])}
          onReminder={(...a) => calls.push(["reminder", ...a])}
          actions={actionViews(store, store.getState(), t, "Linux x86_64", PANEL_ACTIONS)}
        />,
      );
    });
  await show(contact);
  const input = (label: string) =>
    [...container.querySelectorAll("label")]
      .find((l) => l.firstElementChild?.textContent === label)!
      .querySelector("input, textarea") as HTMLInputElement;
  /** Types into a field the way a user does, then leaves it. */
  const leave = (el: HTMLInputElement | HTMLTextAreaElement, value: string) =>
    act(async () => {
      el.focus();
      el.value = value;
      el.blur();
    });
  const button = (label: string) =>
    [...container.querySelectorAll("button")].find((b) => b.textContent?.includes(label) || b.title === label);
  return { container, calls, pending, show, input, leave, button, store, writes };
}

test("fields save stripped on leaving, nothing when unchanged, none when emptied; the name is never emptied", async () => {
  const p = await render(ann);
  await p.leave(p.input("电话"), "123");
  await p.leave(p.input("城市"), "   ");
  await p.leave(p.input("公司"), "  Beta ");
  await p.leave(p.input("电话"), "");
  await p.leave(p.container.querySelector(".panel-name")!, "  ");
  await p.leave(p.input("备注"), " 喜欢爬山 ");
  expect(p.calls).toEqual([
    ["update", "a", { company: "Beta" }],
    ["update", "a", { phone: null }],
    ["update", "a", { notes: "喜欢爬山" }],
  ]);
});

test("the reminder switch turns on at 30 days and off with the frequency it had", async () => {
  const p = await render(bob);
  expect(p.container.querySelector(".panel-frequency")).toBeNull();
  await act(async () => p.container.querySelector<HTMLElement>('[role="switch"]')!.click());
  await p.show(bob, { frequency_days: 14, enabled: 1 });
  expect(p.container.querySelector("select")!.value).toBe("14");
  await act(async () => p.container.querySelector<HTMLElement>('[role="switch"]')!.click());
  expect(p.calls).toEqual([
    ["reminder", "b", { frequency_days: 30, enabled: 1 }],
    ["reminder", "b", { frequency_days: 14, enabled: 0 }],
  ]);
});

test("a summary belongs to its contact: an answer for one no longer shown is dropped", async () => {
  const p = await render(ann);
  await act(async () => p.button("AI 概括这段关系")!.click());
  expect(p.container.querySelector(".panel-summary-text")!.textContent).toBe("AI 正在概括这段关系…");
  await p.show(bob);
  await act(async () => p.pending[0]!({ ok: true, data: { text: "Ann 是老朋友" } }));
  expect(p.container.textContent).not.toContain("Ann 是老朋友");
  expect(p.button("AI 概括这段关系")).toBeDefined();
});

test("a guess fills only the empty fields and shows them; failures say nothing", async () => {
  const p = await render(ann, { classify: { ok: true, data: { industry: "科技", tags: ["投资", "AI"] } } });
  await act(async () => p.button("AI 补全行业")!.click());
  expect(p.calls).toEqual([["update", "a", { resource_tags: "投资、AI" }]]);
  const q = await render(bob, { classify: { ok: false, reason: "error" }, summary: { ok: false, reason: "unauth" } });
  await act(async () => q.button("AI 补全行业")!.click());
  expect(q.calls).toEqual([]);
  await act(async () => q.button("AI 概括这段关系")!.click());
  expect(q.container.querySelector(".panel-summary-text")!.textContent).toBe("登录后即可使用 AI");
});

test("a birthday that is not a date is shown as text and kept when left unchanged", async () => {
  const p = await render({ ...bob, birthday: "五月初一" });
  const field = p.input("生日");
  expect([field.type, field.value]).toEqual(["text", "五月初一"]);
  await p.leave(field, "五月初一");
  expect(p.calls).toEqual([]);
});

test("a field not being edited shows what is stored: an undone save, a change from elsewhere, a guess", async () => {
  const p = await render(ann, { classify: { ok: true, data: { industry: "科技", tags: ["投资"] } } });
  // The save of "Beta" failed and was undone, and notes came from another device.
  await p.leave(p.input("公司"), "Beta");
  await p.show({ ...ann, company: "Beta" });
  await p.show({ ...ann, notes: "在别处写的" });
  expect([p.input("公司").value, p.input("备注").value]).toEqual(["Acme", "在别处写的"]);
  // What the user is typing stays while the field has focus.
  p.input("城市").focus();
  p.input("城市").value = "正在输入";
  await p.show({ ...ann, city: "上海" });
  expect(p.input("城市").value).toBe("正在输入");
  p.input("城市").blur();
  // A guess leaves the summary on screen.
  await act(async () => p.button("AI 概括这段关系")!.click());
  await act(async () => p.pending[0]!({ ok: true, data: { text: "Ann 是老朋友" } }));
  await act(async () => p.button("AI 补全行业")!.click());
  await p.show({ ...ann, resource_tags: "投资" });
  expect(p.input("资源标签").value).toBe("投资");
  expect(p.container.textContent).toContain("Ann 是老朋友");
});

test("the compose button asks for the greeting dialog; the panel draws none of its own", async () => {
  const p = await render(ann);
  await act(async () => p.container.querySelector<HTMLButtonElement>(".panel-compose")!.click());
  expect(findLayer(p.store.getState().layers, "assistant")).toMatchObject({ contact: { id: ann.id }, from: "panel" });
  expect(document.querySelector(".assistant-layer")).toBeNull();
});

test("the footer logs a contact with the shown one through the workspace", async () => {
  const p = await render(bob);
  const log = p.button("记一次联系")!;
  expect([log.textContent, log.disabled]).toEqual(["✓ 记一次联系", false]);
  await act(async () => log.click());
  expect(p.writes.filter((w) => w.startsWith("updateContact"))).toEqual([
    expect.stringMatching(/^updateContact \["b",\{"last_contact_at":".+","interaction_count":1\}\]$/),
  ]);
  expect(p.store.getState().selected).toMatchObject({ id: "b", interaction_count: 1 });
});
