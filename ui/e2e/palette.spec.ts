// Quick search from the keyboard: a contact in a keystroke, and the workspace's commands.
import { expect, test, type Page } from "@playwright/test";

import { deviceWith } from "./network";

test.use({ locale: "zh-CN" });

const palette = (page: Page) => page.getByRole("dialog", { name: "快速搜索" });
const options = (page: Page) => palette(page).getByRole("option");

test("Ctrl+K, a name, Enter: the contact is selected and the view stays", async ({ page }) => {
  await deviceWith(page, [
    ...Array.from({ length: 9 }, (_, i) => ({ name: `Anna ${i}`, strength: 10 + i * 5 })),
    { name: "Bob", strength: 99, company: "Annex" },
    { name: "Cy", strength: 98, city: "Annecy" },
  ]);
  await page.keyboard.press("Control+K");
  const field = palette(page).getByRole("combobox");
  await expect(field).toBeFocused();
  await expect(options(page)).toHaveText([
    "前往 图谱视图Ctrl+1",
    "前往 人脉视图Ctrl+2",
    "前往 洞察视图Ctrl+3",
    "刷新数据Ctrl+R",
    "管理分类",
  ]);

  // Ten match by name or company; the seven strongest show, a city never matches.
  await field.fill("ANN");
  await expect(options(page)).toHaveCount(7);
  await expect(options(page).first()).toContainText("Bob");
  await expect(options(page).first()).toHaveAttribute("aria-selected", "true");
  await expect(options(page).last()).toContainText("Anna 3");

  await field.press("ArrowDown");
  await field.press("ArrowDown");
  await field.press("ArrowDown");
  await expect(options(page).nth(3)).toHaveAttribute("aria-selected", "true");
  await field.press("Backspace");
  await expect(options(page).first()).toHaveAttribute("aria-selected", "true");

  await field.fill("anna 8");
  await field.press("Enter");
  await expect(palette(page)).toHaveCount(0);
  await expect(
    page.getByRole("complementary", { name: "联系人详情" }).getByRole("textbox", { name: "姓名" }),
  ).toHaveValue("Anna 8");
  await expect(page.locator('nav [aria-current="page"]')).toHaveText("图谱");
});

test("commands run from the palette; a query without matches does nothing on Enter", async ({ page }) => {
  await deviceWith(page, [{ name: "Ann", strength: 50 }]);
  await page.keyboard.press("Control+K");
  const field = palette(page).getByRole("combobox");
  await field.fill("图");
  await expect(options(page)).toHaveText(["前往 图谱视图Ctrl+1"]);
  await field.fill("zzz");
  await expect(palette(page).getByText("无匹配")).toBeVisible();
  await field.press("Enter");
  await expect(palette(page)).toBeVisible();

  // The pointer highlights, a click chooses; the command runs and the palette closes.
  await field.fill("");
  await options(page).nth(1).hover();
  await expect(options(page).nth(1)).toHaveAttribute("aria-selected", "true");
  await options(page).nth(1).click();
  await expect(palette(page)).toHaveCount(0);
  await expect(page.locator('nav [aria-current="page"]')).toHaveText("人脉");

  // Escape closes only the palette: the selected contact stays.
  await page.getByRole("grid", { name: "联系人" }).getByText("Ann", { exact: true }).click();
  await page.keyboard.press("Control+K");
  await page.keyboard.press("Escape");
  await expect(palette(page)).toHaveCount(0);
  await expect(page.getByRole("complementary", { name: "联系人详情" })).toBeVisible();

  await page.keyboard.press("Control+F");
  await palette(page).getByRole("combobox").fill("管理");
  await page.keyboard.press("Enter");
  await expect(page.getByRole("dialog", { name: "管理分类" })).toBeVisible();
  await expect(palette(page)).toHaveCount(0);
});

test("in English on Linux every shortcut hint reads Ctrl, and no ⌘ shows anywhere", async ({ page }, info) => {
  await deviceWith(page, [{ name: "Ann", strength: 50 }]);
  await page.getByRole("button", { name: /本地模式/ }).click();
  await page.getByRole("combobox", { name: "语言" }).selectOption("en");
  await page.getByRole("button", { name: /Local mode/ }).click();
  const search = page.getByRole("button", { name: /^Quick search/ });
  await expect(search).toContainText("Ctrl+K");
  await expect(search).toHaveAttribute("aria-keyshortcuts", "Control+K");
  await expect(page.getByRole("button", { name: "People", exact: true })).toHaveAttribute("title", "Ctrl+2");
  await expect(page.getByRole("button", { name: "New contact", exact: true })).toHaveAttribute("title", "Ctrl+N");
  await page.locator(".sidebar").screenshot({ path: info.outputPath("sidebar.png") });

  await search.click();
  await expect(page.getByRole("dialog", { name: "Quick search" }).getByRole("option")).toHaveText([
    "Go to GraphViewCtrl+1",
    "Go to PeopleViewCtrl+2",
    "Go to InsightsViewCtrl+3",
    "RefreshCtrl+R",
    "Manage tags",
  ]);
  await page.screenshot({ path: info.outputPath("palette.png") });
  await expect(page.locator("body")).not.toContainText("⌘");
  const marked = page.locator("[title*='⌘'], [aria-label*='⌘'], [aria-keyshortcuts*='Meta']");
  await expect(marked).toHaveCount(0);
});
