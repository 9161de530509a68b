// The assistant for a signed-in user, against the local cloud's assistant function: the summary,
// the industry guess and the greeting in the contact panel, and the weekly picks in insights.
import { expect, test } from "@playwright/test";

import { signUpHere } from "./account";
import { newDevice } from "./network";

test.use({ locale: "zh-CN" });
test.describe.configure({ timeout: 120_000 });

test("signed in, every assistant answer comes back and shows", async ({ page }) => {
  await newDevice(page);
  // An account made through the sign-in overlay.
  await page.getByRole("button", { name: /本地模式/ }).click();
  await page.getByRole("menuitem", { name: "登录 / 注册" }).click();
  await signUpHere(page, `e2e-ai-${crypto.randomUUID()}@example.test`);

  // A contact with a bank for a company: the guess has something to go on.
  await page.getByRole("button", { name: "新建联系人", exact: true }).click();
  const dialog = page.getByRole("dialog", { name: "新建联系人" });
  await dialog.getByPlaceholder("必填").fill("周杰");
  await dialog.getByLabel("公司").fill("招商银行");
  await dialog.getByRole("button", { name: "创建" }).click();
  const panel = page.getByRole("complementary", { name: "联系人详情" });
  await expect(panel.getByRole("textbox", { name: "姓名" })).toHaveValue("周杰");

  await panel.getByRole("button", { name: "✦ AI 概括这段关系" }).click();
  await expect(panel.locator(".panel-summary-text")).toContainText("周杰");
  await panel.getByRole("button", { name: "✦ AI 补全行业 / 标签" }).click();
  await expect(panel.getByLabel("行业")).toHaveValue("金融");
  await panel.getByRole("button", { name: "✦ AI 起草问候" }).click();
  const greeting = page.getByRole("dialog", { name: "AI 重连助手" });
  await expect(greeting.getByRole("button", { name: "复制" })).toBeEnabled();
  await expect(greeting.locator(".assistant-text")).toContainText("周杰");
  await greeting.getByRole("button", { name: "✓ 记为已联系" }).click();
  await expect(greeting).toHaveCount(0);
  await expect(page.getByRole("status")).toHaveText("✓ 已记录一次联系");

  await page.getByRole("button", { name: "洞察", exact: true }).click();
  await page.getByRole("button", { name: "AI 挑选" }).click();
  const weekly = page.getByRole("region", { name: "本周该联系谁" });
  await expect(weekly.locator(".weekly-card")).toHaveCount(1);
  await expect(weekly.locator(".weekly-name")).toHaveText("周杰");
  await expect(weekly.getByRole("button", { name: "✦ AI 起草问候" })).toBeVisible();
});

test("with encryption on, the assistant answers on the device and no contact text leaves it", async ({ page }) => {
  await newDevice(page);
  await page.getByRole("button", { name: /本地模式/ }).click();
  await page.getByRole("menuitem", { name: "登录 / 注册" }).click();
  await signUpHere(page, `e2e-ai-sealed-${crypto.randomUUID()}@example.test`);

  await page.getByRole("button", { name: /同步设置/ }).click();
  const settings = page.getByRole("dialog", { name: "同步设置" });
  await settings.getByLabel("加密口令").fill("Passphrase-1");
  await settings.getByRole("button", { name: "启用" }).click();
  await expect(settings.getByText("● 已开启")).toBeVisible({ timeout: 30_000 });
  await settings.getByRole("button", { name: "关闭", exact: true }).click();

  // From here on, every request the page makes is watched for the contact's words.
  const words = ["周杰", "招商银行", "登山"];
  const leaks: string[] = [];
  const functionCalls: string[] = [];
  const app = new URL(page.url()).origin;
  page.on("request", (r) => {
    // The page's own origin is this device (its local store's bridge); everything else has left it.
    if (new URL(r.url()).origin === app) return;
    const seen = `${decodeURIComponent(r.url())} ${r.postData() ?? ""}`;
    if (r.url().includes("/functions/v1/")) functionCalls.push(r.url());
    if (words.some((w) => seen.includes(w))) leaks.push(`${r.method()} ${r.url()}`);
  });

  await page.getByRole("button", { name: "新建联系人", exact: true }).click();
  const dialog = page.getByRole("dialog", { name: "新建联系人" });
  await dialog.getByPlaceholder("必填").fill("周杰");
  await dialog.getByLabel("公司").fill("招商银行");
  await dialog.getByRole("button", { name: "创建" }).click();
  const panel = page.getByRole("complementary", { name: "联系人详情" });
  await expect(panel.getByRole("textbox", { name: "姓名" })).toHaveValue("周杰");
  await panel.getByLabel("喜好").fill("登山");
  await panel.getByLabel("喜好").blur();
  await expect(page.getByRole("status")).toHaveText("✓ 已保存");

  await panel.getByRole("button", { name: "✦ AI 概括这段关系" }).click();
  await expect(panel.locator(".panel-summary-text")).toContainText("周杰");
  await panel.getByRole("button", { name: "✦ AI 补全行业 / 标签" }).click();
  await expect(panel.getByLabel("行业")).toHaveValue("金融");
  await panel.getByRole("button", { name: "✦ AI 起草问候" }).click();
  const greeting = page.getByRole("dialog", { name: "AI 重连助手" });
  await expect(greeting.locator(".assistant-text")).toContainText("登山");
  await page.keyboard.press("Escape");
  await page.getByRole("button", { name: "洞察", exact: true }).click();
  await page.getByRole("button", { name: "AI 挑选" }).click();
  await expect(page.getByRole("region", { name: "本周该联系谁" }).locator(".weekly-name")).toHaveText("周杰");

  // Everything the edits pushed went up sealed; the assistant asked nobody.
  await page.getByRole("button", { name: /同步设置/ }).click();
  await settings.getByRole("button", { name: "立即同步" }).click();
  await expect(page.getByRole("status")).toHaveText("✓ 已同步");
  expect(functionCalls).toEqual([]);
  expect(leaks).toEqual([]);
});
