// A user tags contacts one by one and in bulk, creating tags on the way, then renames, recolours
// and deletes a tag in the manager; every change is stored and survives a reload.
import { expect, test, type Page } from "@playwright/test";

import { deviceWith, stored } from "./network";

test.use({ locale: "zh-CN" });

const grid = (page: Page) => page.getByRole("grid", { name: "联系人" });
const row = (page: Page, name: string) => grid(page).getByRole("row", { name: new RegExp(name) });

async function peopleView(page: Page) {
  await page.getByRole("button", { name: "人脉", exact: true }).click();
  await expect(grid(page)).toBeVisible();
}

const fourPeople = ["Ann", "Bo", "Cy", "Di"].map((name, i) => ({ name, strength: 90 - i }));

test("a tag created in a row's picker goes on that contact alone, and can be taken off again", async ({ page }) => {
  const userId = await deviceWith(page, fourPeople);
  await peopleView(page);

  await row(page, "Ann").getByRole("button", { name: "＋ 归类" }).click();
  await page.getByRole("menuitem", { name: "＋ 新建分类" }).click();
  const tagName = page.getByPlaceholder("分类名，如 客户");
  await expect(tagName).toBeFocused();
  await tagName.fill("  客户 ");
  await tagName.press("Enter");
  await expect(page.getByRole("menu")).toHaveCount(0);
  await expect(row(page, "Ann").getByRole("button", { name: "客户" })).toBeVisible();
  await expect(page.getByRole("status")).toHaveText("✓ 已归类");
  await expect(grid(page).getByRole("button", { name: "客户" })).toHaveCount(1);

  // Escape in the create form closes the form, not the list of tags.
  await row(page, "Bo").getByRole("button", { name: "＋ 归类" }).click();
  await page.getByRole("menuitem", { name: "＋ 新建分类" }).click();
  await page.getByPlaceholder("分类名，如 客户").press("Escape");
  await expect(page.getByRole("menuitem", { name: "＋ 新建分类" })).toBeVisible();
  // A press outside closes the list; the pill never opened the contact.
  await page.mouse.click(5, 5);
  await expect(page.getByRole("menu")).toHaveCount(0);
  await expect(page.getByRole("complementary", { name: "联系人详情" })).toHaveCount(0);

  await row(page, "Ann").getByRole("button", { name: "客户" }).click();
  await page.getByRole("menuitem", { name: "✕ 取消分类" }).click();
  await expect(page.getByRole("status")).toHaveText("✓ 已取消分类");
  await expect(row(page, "Ann").getByRole("button", { name: "＋ 归类" })).toBeVisible();
  expect(await stored("SELECT name, color, sort, preset_key FROM rel_categories WHERE user_id = ?", [userId])).toEqual([
    { name: "客户", color: "#5856d6", sort: 1, preset_key: "" },
  ]);
});

test("a tag created in the selection bar goes on every selected contact", async ({ page }) => {
  const userId = await deviceWith(page, fourPeople);
  await peopleView(page);

  for (const name of ["Bo", "Cy", "Di"])
    await grid(page)
      .getByRole("checkbox", { name: `选择 ${name}` })
      .click();
  const bar = page.getByRole("toolbar", { name: "批量归类" });
  await expect(bar).toContainText("已选 3 人");
  await bar.getByRole("button", { name: "＋ 归类" }).click();
  // Without a value the bar's picker cannot remove tags.
  await expect(page.getByRole("menuitem", { name: "✕ 取消分类" })).toHaveCount(0);
  await page.getByRole("menuitem", { name: "＋ 新建分类" }).click();
  await page.getByPlaceholder("分类名，如 客户").fill("伙伴");
  await page.getByRole("button", { name: "粉红色" }).click();
  await page.getByRole("button", { name: "创建并归类" }).click();
  await expect(page.getByRole("status")).toHaveText("✓ 已归类 3 人");
  await expect(bar).toHaveCount(0);
  await expect(grid(page).getByRole("button", { name: "伙伴" })).toHaveCount(3);

  await page.reload();
  await peopleView(page);
  await expect(grid(page).getByRole("button", { name: "伙伴" })).toHaveCount(3);
  await expect(row(page, "Ann").getByRole("button", { name: "＋ 归类" })).toBeVisible();
  expect(await stored("SELECT name, color, sort, preset_key FROM rel_categories WHERE user_id = ?", [userId])).toEqual([
    { name: "伙伴", color: "#ff2d55", sort: 1, preset_key: "" },
  ]);
});

test("the manager renames, recolours and deletes a tag, and counts who carries each", async ({ page }) => {
  const oldTag = { id: crypto.randomUUID(), name: "旧名", color: "#5856d6", sort: 1 };
  const otherTag = { id: crypto.randomUUID(), name: "", color: "rgb(20 160 90)", sort: 2 };
  const presetless = { id: crypto.randomUUID(), name: "空", color: "#8a94a6", sort: 3 };
  const userId = await deviceWith(
    page,
    [
      ...Array.from({ length: 5 }, (_, i) => ({ name: `旧${i}`, strength: 60 + i, category_id: oldTag.id })),
      ...Array.from({ length: 2 }, (_, i) => ({ name: `别${i}`, strength: 30 + i, category_id: otherTag.id })),
    ],
    [oldTag, otherTag, presetless],
  );
  await peopleView(page);
  // A colour another device stored in another form than #rrggbb is drawn in the default colour.
  await expect(grid(page).getByRole("button", { name: "未命名" }).first()).toHaveCSS("color", "rgb(88, 86, 214)");

  await page.getByRole("button", { name: "管理分类" }).click();
  const manager = page.getByRole("dialog", { name: "管理分类" });
  const rows = manager.getByRole("listitem");
  await expect(rows).toHaveText([/5 人/, /2 人/, /0 人/]);

  // Rename: saved when the field is left, shown in every picker.
  await rows.nth(0).getByLabel("分类名").fill("  新名 ");
  await rows.nth(0).getByLabel("分类名").press("Tab");
  await expect(grid(page).getByRole("button", { name: "新名" })).toHaveCount(5);
  // An emptied name changes nothing.
  await rows.nth(1).getByLabel("分类名").fill(" ");
  await rows.nth(1).getByLabel("分类名").blur();
  await expect(rows.nth(1).getByLabel("分类名")).toHaveValue("未命名");

  // Recolour.
  await rows.nth(0).getByRole("button", { name: "颜色" }).click();
  await rows.nth(0).getByRole("button", { name: "绿色" }).click();
  await expect(rows.nth(0).getByRole("button", { name: "绿色" })).toHaveCount(0);
  await expect(grid(page).getByRole("button", { name: "新名" }).first()).toHaveCSS("color", "rgb(52, 199, 89)");

  // Delete, confirmed in place: the five become untagged, the other counts stay.
  await rows.nth(0).getByRole("button", { name: "删除" }).click();
  await rows.nth(0).getByRole("button", { name: "确认删" }).click();
  await expect(page.getByRole("status")).toHaveText("✓ 已删除分类");
  await expect(rows).toHaveCount(2);
  await expect(rows).toHaveText([/2 人/, /0 人/]);

  // Create: appended at once, the field emptied for the next.
  await manager.getByPlaceholder("新建分类…").fill("新来的");
  await manager.getByPlaceholder("新建分类…").press("Enter");
  await expect(rows).toHaveCount(3);
  await expect(rows.nth(2).getByLabel("分类名")).toHaveValue("新来的");
  await expect(manager.getByPlaceholder("新建分类…")).toHaveValue("");

  await manager.getByRole("button", { name: "关闭" }).click();
  await expect(grid(page).getByRole("button", { name: "＋ 归类" })).toHaveCount(5);

  expect(
    await stored("SELECT COUNT(*) AS n FROM contacts WHERE user_id = ? AND category_id IS NULL", [userId]),
  ).toEqual([{ n: 5 }]);
  expect(
    await stored("SELECT name, color, deleted_at IS NOT NULL AS gone FROM rel_categories WHERE id = ?", [oldTag.id]),
  ).toEqual([{ name: "新名", color: "#34c759", gone: 1 }]);
});

test("a tag colour that is not #rrggbb draws in the default colour, and the page fetches nothing for it", async ({
  page,
}) => {
  const fetched: string[] = [];
  await page.route("https://colour.example.test/**", (route) => {
    fetched.push(route.request().url());
    return route.abort();
  });
  // What an older build stored from a backup or a pulled row.
  const tags = [
    { id: "tag-url", name: "外来", color: "url(https://colour.example.test/dot.png)", sort: 1 },
    { id: "tag-mix", name: "混合", color: "#34c759;background:url(https://colour.example.test/x.png)", sort: 2 },
  ];
  await deviceWith(
    page,
    [
      { name: "Ann", strength: 90, category_id: "tag-url" },
      { name: "Bo", strength: 80, category_id: "tag-mix" },
    ],
    tags,
  );
  const legendDots = page.locator(".graph-legend-dot");
  await expect(legendDots).toHaveCount(2);
  for (const dot of await legendDots.all()) {
    await expect(dot).toHaveCSS("background-color", "rgb(88, 86, 214)");
    await expect(dot).toHaveCSS("background-image", "none");
  }
  await peopleView(page);
  await expect(row(page, "Ann").getByRole("button", { name: "外来" })).toBeVisible();
  await page.getByRole("button", { name: "管理分类" }).click();
  await expect(page.getByRole("dialog", { name: "管理分类" }).getByRole("textbox")).toHaveCount(3);
  await page.screenshot({ path: test.info().outputPath("unsafe-colours.png") });
  expect(fetched).toEqual([]);
});
