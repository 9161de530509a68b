import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, test } from "vitest";

import type { RefusedChange, RefusedRef } from "../../data/refusals";
import { SyncSettingsPanel, type SyncSettingsProps } from "./SyncSettingsPanel";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

afterEach(() => {
  document.body.innerHTML = "";
});

async function render(over: Partial<SyncSettingsProps>) {
  const calls: unknown[][] = [];
  const props: SyncSettingsProps = {
    mode: "cloud",
    pending: 0,
    syncing: false,
    progress: null,
    e2ee: { enabled: false, unlocked: false },
    busy: false,
    onSetMode: (m) => calls.push(["mode", m]),
    onSyncNow: () => calls.push(["sync"]),
    onEnableE2EE: (p) => calls.push(["enable", p]),
    onUnlockE2EE: (p) => calls.push(["unlock", p]),
    onDisableE2EE: () => calls.push(["disable"]),
    onDismissE2EEChange: () => calls.push(["dismiss"]),
    onClose: () => calls.push(["close"]),
    ...over,
  };
  const container = document.createElement("div");
  document.body.append(container);
  await act(async () => createRoot(container).render(<SyncSettingsPanel {...props} />));
  const button = (label: string) =>
    [...container.querySelectorAll("button")].find((b) => b.textContent?.includes(label));
  const pass = () => container.querySelector<HTMLInputElement>('input[type="password"]');
  const type = async (text: string) => {
    const input = pass()!;
    await act(async () => {
      // Through the element's own setter, as typing does, so that React sees the change.
      Reflect.set(HTMLInputElement.prototype, "value", text, input);
      input.dispatchEvent(new Event("input", { bubbles: true }));
    });
  };
  return { container, calls, button, pass, type };
}

test("local mode: no sync-now and no encryption; pending changes get the local note", async () => {
  const p = await render({ mode: "local", pending: 3 });
  expect(p.button("立即同步")).toBeUndefined();
  expect(p.container.textContent).not.toContain("端到端加密");
  expect(p.container.textContent).toContain("这些改动留在本地。切回「云同步」后会一次性推送上云。");
  expect(p.container.querySelector(".sync-pending-count")!.textContent).toBe("3 项");
  // The current card still sets its mode.
  await act(async () => p.button("仅本地（隐私）")!.click());
  expect(p.calls).toEqual([["mode", "local"]]);
});

test("a passphrase needs 8 characters, and the field empties on use even if the action fails", async () => {
  const p = await render({});
  await p.type("1234567");
  expect(p.button("启用")!.disabled).toBe(true);
  await p.type("12345678");
  expect(p.button("启用")!.disabled).toBe(false);
  await act(async () => p.button("启用")!.click());
  expect(p.calls).toEqual([["enable", "12345678"]]);
  expect(p.pass()!.value).toBe("");
});

test("locked encryption offers unlock and no turn-off; unlocked offers only turn-off", async () => {
  const locked = await render({ e2ee: { enabled: true, unlocked: false } });
  expect(locked.container.textContent).toContain("● 已锁定");
  expect(locked.button("解锁")).toBeDefined();
  expect(locked.button("关闭加密")).toBeUndefined();
  document.body.innerHTML = "";
  const open = await render({ e2ee: { enabled: true, unlocked: true }, busy: false });
  expect(open.container.textContent).toContain("● 已开启");
  expect(open.pass()).toBeNull();
  await act(async () => open.button("关闭加密（把明文重新推上云）")!.click());
  expect(open.calls).toEqual([["disable"]]);
});

test("while syncing the button waits and a bar shows how far the push has gone; the backdrop closes", async () => {
  const p = await render({ pending: 40, syncing: true, progress: 0.25 });
  expect(p.button("同步中…")!.disabled).toBe(true);
  expect(p.container.querySelector('[role="progressbar"]')!.getAttribute("aria-valuenow")).toBe("25");
  await act(async () =>
    p.container.querySelector(".sync-dialog")!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true })),
  );
  expect(p.calls).toEqual([]);
  await act(async () =>
    p.container.querySelector(".sync-layer")!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true })),
  );
  expect(p.calls).toEqual([["close"]]);
});

test.each([
  [
    "/home/ann/.local/share/com.brenmoor.kithra/kithra.db",
    "数据文件：/home/ann/.local/share/com.brenmoor.kithra/kithra.db。想彻底离线备份，直接复制这个文件即可。",
  ],
  [null, "数据文件：本机应用支持目录 / kithra.db。想彻底离线备份，直接复制这个文件即可。"],
])("the footnote names the data file %s", async (dataFile, text) => {
  const p = await render({ dataFile });
  const foot = p.container.querySelector(".sync-foot")!;
  expect(foot.textContent).toBe(text);
  expect(foot.querySelector("code")!.textContent).toBe(dataFile ?? "kithra.db");
});

describe("changes the cloud refused", () => {
  const refused: RefusedChange[] = [
    { table: "contacts", key: "c1", label: "李雷", reason: "value too long", refused_at: "2025-01-01T00:00:00Z" },
    { table: "reminders", key: "c2", label: null, reason: "bad interval", refused_at: "2025-01-02T00:00:00Z" },
  ];
  const withActions = (calls: unknown[][]) => ({
    refused,
    onRetryRefused: (c: RefusedRef) => calls.push(["retry", c]),
    onDropRefused: (c: RefusedRef) => calls.push(["drop", c]),
  });

  test("are counted and listed with their contact and the cloud's reason; each can go again or be dropped", async () => {
    const calls: unknown[][] = [];
    const p = await render(withActions(calls));
    const box = p.container.querySelector('[aria-label="云端拒收的改动（2 项）"]')!;
    expect(box).not.toBeNull();
    const items = [...box.querySelectorAll("li")].map((li) => li.textContent);
    expect(items).toEqual([
      "联系人李雷云端的原因：value too long重新发送放弃本地改动",
      "提醒未命名云端的原因：bad interval重新发送放弃本地改动",
    ]);
    const [first, second] = [...box.querySelectorAll("li")];
    await act(async () => [...first!.querySelectorAll("button")].find((b) => b.textContent === "重新发送")!.click());
    await act(async () =>
      [...second!.querySelectorAll("button")].find((b) => b.textContent === "放弃本地改动")!.click(),
    );
    expect(calls).toEqual([
      ["retry", { table: "contacts", key: "c1" }],
      ["drop", { table: "reminders", key: "c2" }],
    ]);
  });

  test.each([
    ["while one is being handled", { refusedBusy: true }],
    ["while a sync runs", { syncing: true }],
  ])("wait %s", async (_what, over) => {
    const p = await render({ ...withActions([]), ...over });
    const buttons = [...p.container.querySelectorAll(".sync-refused button")] as HTMLButtonElement[];
    expect(buttons).toHaveLength(4);
    expect(buttons.every((b) => b.disabled)).toBe(true);
  });

  test("are not shown in local mode, nor when there are none", async () => {
    const local = await render({ ...withActions([]), mode: "local" });
    expect(local.container.textContent).not.toContain("云端拒收");
    document.body.innerHTML = "";
    const none = await render({ ...withActions([]), refused: [] });
    expect(none.container.querySelector(".sync-refused")).toBeNull();
  });
});

test.each([
  [{ enabled: true, unlocked: true }, "● 已开启"],
  [{ enabled: true, unlocked: false }, "● 已锁定"],
])(
  "an encryption setting changed without the passphrase is shown (%j) until the user has read it",
  async (e2ee, badge) => {
    const quiet = await render({ e2ee });
    expect(quiet.container.querySelector('[role="alert"]')).toBeNull();
    document.body.innerHTML = "";

    const p = await render({ e2ee: { ...e2ee, changedWithoutPassphrase: true } });
    expect(p.container.textContent).toContain(badge);
    expect(p.container.querySelector('[role="alert"]')!.textContent).toBe(
      "⚠ 该账号的加密设置被人在没有加密口令的情况下更改了（云端的加密配置被删除）。本机继续加密，不会上传明文。如非本人操作，请尽快修改账号密码。知道了",
    );
    await act(async () => p.button("知道了")!.click());
    expect(p.calls).toEqual([["dismiss"]]);
  },
);
