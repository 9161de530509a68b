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
