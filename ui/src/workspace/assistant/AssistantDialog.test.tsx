import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, expect, test, vi } from "vitest";

import { newContactRecord } from "../../data/records";
import type { AssistantResult } from "./askAssistant";
import { AssistantDialog } from "./AssistantDialog";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

afterEach(() => {
  document.body.innerHTML = "";
});

const ann = newContactRecord({ id: "a1", user_id: "u", name: "Ann" });

async function open(answers: AssistantResult[], onLog?: (id: string) => void) {
  const asked: unknown[] = [];
  const ask = vi.fn(async (_task: "reconnect", extra: Record<string, unknown>) => {
    asked.push(extra);
    return answers[Math.min(asked.length - 1, answers.length - 1)]!;
  });
  const onClose = vi.fn();
  const container = document.createElement("div");
  document.body.append(container);
  await act(async () =>
    createRoot(container).render(<AssistantDialog contact={ann} ask={ask} onClose={onClose} onLog={onLog} />),
  );
  const button = (label: string) =>
    [...document.querySelectorAll("button")].find((b) => b.textContent?.includes(label));
  const text = () => document.querySelector(".assistant-text")!.textContent;
  return { ask, asked, onClose, button, text };
}

test.each([
  [{ ok: false, reason: "unauth" }, "登录后即可使用 AI 助手"],
  [{ ok: false, reason: "rate_limit" }, "今日 AI 额度已用完，明天再来"],
  [{ ok: false, reason: "error" }, "AI 暂时不可用，稍后重试"],
] as const)("a failure (%j) shows its text, hides copy and log, and keeps another try", async (answer, shown) => {
  const d = await open([answer], () => {});
  expect(d.text()).toBe(shown);
  expect(d.button("复制")).toBeUndefined();
  expect(d.button("记为已联系")).toBeUndefined();
  expect(d.button("换一句")?.disabled).toBe(false);
});

test("an answer is trimmed; an answer without text shows a dash and cannot be copied", async () => {
  let d = await open([{ ok: true, data: { text: "  你好，Ann！ \n" } }]);
  expect(d.text()).toBe("你好，Ann！");
  expect(d.button("复制")?.disabled).toBe(false);
  document.body.innerHTML = "";
  d = await open([{ ok: true, data: {} }]);
  expect(d.text()).toBe("—");
  expect(d.button("复制")?.disabled).toBe(true);
});

test("another try asks again; logging logs the contact and closes; the backdrop closes", async () => {
  const logged: string[] = [];
  const d = await open(
    [
      { ok: true, data: { text: "一" } },
      { ok: true, data: { text: "二" } },
    ],
    (id) => logged.push(id),
  );
  expect(d.asked).toEqual([{ contact: expect.objectContaining({ name: "Ann" }) }]);
  await act(async () => d.button("换一句")!.click());
  expect(d.text()).toBe("二");
  await act(async () => d.button("记为已联系")!.click());
  expect(logged).toEqual(["a1"]);
  expect(d.onClose).toHaveBeenCalledTimes(1);
  // A press inside the dialog does not close it; one on the layer around it does.
  const layer = document.querySelector(".assistant-layer")!;
  await act(async () =>
    document.querySelector(".assistant-dialog")!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true })),
  );
  expect(d.onClose).toHaveBeenCalledTimes(1);
  await act(async () => layer.dispatchEvent(new MouseEvent("mousedown", { bubbles: true })));
  expect(d.onClose).toHaveBeenCalledTimes(2);
});

test("copy puts the text on the clipboard and says so for a moment", async () => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
  const written: string[] = [];
  Object.defineProperty(navigator, "clipboard", {
    configurable: true,
    value: { writeText: async (t: string) => void written.push(t) },
  });
  try {
    const d = await open([{ ok: true, data: { text: "你好" } }]);
    await act(async () => d.button("复制")!.click());
    expect(written).toEqual(["你好"]);
    expect(d.button("已复制")).toBeDefined();
    await act(async () => vi.advanceTimersByTime(1600));
    expect(d.button("已复制")).toBeUndefined();
  } finally {
    vi.useRealTimers();
  }
});
