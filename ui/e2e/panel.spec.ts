// A user reads and edits one contact in the side panel: fields saved as they are left, a contact
// logged, a reminder set, and the assistant answering on the device when there is no account.
import { expect, test, type Page } from "@playwright/test";

import { deviceWith, stored } from "./network";

test.use({ locale: "zh-CN" });
// Each journey restarts the page a few times; on a busy machine that takes a while.
test.describe.configure({ timeout: 90_000 });

const panel = (page: Page) => page.getByRole("complementary", { name: "联系人详情" });

async function openAnn(page: Page) {
  const userId = await deviceWith(page, [{ name: "Ann", strength: 80, company: "Acme", interaction_count: 4 }]);
  await page.getByRole("button", { name: "人脉", exact: true }).click();
  await page.getByRole("grid", { name: "联系人" }).getByText("Ann", { exact: true }).click();
  await expect(panel(page).getByRole("textbox", { name: "姓名" })).toHaveValue("Ann");
  return userId;
}

test("fields save when left, stripped, and survive a restart; an emptied name is kept", async ({ page }) => {
  const userId = await openAnn(page);
  const p = panel(page);
  await p.getByLabel("城市").fill("  上海 ");
  await p.getByLabel("公司").fill("");
  await p.getByLabel("备注").click();
  await expect(page.getByRole("status")).toHaveText("✓ 已保存");
  await p.getByRole("textbox", { name: "姓名" }).fill("  ");
  await p.getByLabel("备注").fill("喜欢爬山");
  await p.getByLabel("电话").click();
  await expect
    .poll(() =>
      stored<{ name: string; city: string; company: string | null; notes: string }>(
        "SELECT name, city, company, notes FROM contacts WHERE user_id = ?",
        [userId],
      ),
    )
    .toEqual([{ name: "Ann", city: "上海", company: null, notes: "喜欢爬山" }]);
  await page.reload();
  await page.getByRole("button", { name: "人脉", exact: true }).click();
  await page.getByRole("grid", { name: "联系人" }).getByText("Ann", { exact: true }).click();
  await expect(panel(page).getByLabel("城市")).toHaveValue("上海");
  await expect(panel(page).getByText("—", { exact: true }).first()).toBeVisible();
});

test("logging a contact, the reminder, and the assistant without an account", async ({ page }) => {
  await openAnn(page);
  const p = panel(page);
  await expect(p.getByText("无记录")).toBeVisible();
  await p.getByRole("button", { name: "✓ 记一次联系" }).click();
  await expect(page.getByRole("status")).toHaveText("✓ 已记录一次联系");
  await expect(p.getByText("今天")).toBeVisible();
  await expect(p.locator(".panel-tile-value").first()).toHaveText("5");

  await p.getByRole("switch", { name: "定期提醒联系" }).click();
  await expect(page.getByRole("status")).toHaveText("✓ 已设为每 30 天提醒");
  await p.getByRole("combobox", { name: "提醒间隔（天）" }).selectOption("14");
  await expect(page.getByRole("status")).toHaveText("✓ 已设为每 14 天提醒");
  await p.getByRole("switch", { name: "定期提醒联系" }).click();
  await expect(page.getByRole("status")).toHaveText("✓ 已关闭提醒");
  await expect(p.getByRole("combobox", { name: "提醒间隔（天）" })).toHaveCount(0);

  // Without an account the assistant's answers are worked out on the device.
  await p.getByRole("button", { name: "✦ AI 概括这段关系" }).click();
  await expect(p.locator(".panel-summary-text")).toContainText("你和Ann的关系非常亲密（强度 80/100）。");
  await p.getByRole("button", { name: "✦ AI 起草问候" }).click();
  const assistant = page.getByRole("dialog", { name: "AI 重连助手" });
  await expect(assistant.locator(".assistant-text")).toContainText("Acme那边一切都顺利吧？");
  // A dialog of the lower level opened after it lies under it, and keys stay with it.
  await page.keyboard.press("Control+n");
  const newContact = page.getByRole("dialog", { name: "新建联系人" });
  await expect(newContact).toBeVisible();
  const box = (await assistant.boundingBox())!;
  const hit = await page.evaluate(
    ([x, y]) => document.elementFromPoint(x!, y!)?.closest("[role=dialog]")?.getAttribute("aria-label"),
    [box.x + box.width / 2, box.y + box.height / 2],
  );
  expect(hit).toBe("AI 重连助手");
  await expect(assistant.getByRole("button", { name: "关闭" })).toBeFocused();
  // One Escape closes one layer: the greeting, then the new contact; the panel stays.
  await page.keyboard.press("Escape");
  await expect(assistant).toHaveCount(0);
  await expect(newContact.locator(":focus")).toHaveCount(1);
  await page.keyboard.press("Escape");
  await expect(newContact).toHaveCount(0);
  await expect(panel(page)).toBeVisible();
  await p.getByRole("button", { name: "关闭" }).click();
  await expect(panel(page)).toHaveCount(0);
});
