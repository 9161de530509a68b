// A user makes contacts and finds them again: the new contact dialog, the people list with its
// search and selection, and a network of ten thousand scrolled to its end.
import { expect, test, type Page } from "@playwright/test";

import { deviceWith, newDevice, stored } from "./network";

test.use({ locale: "zh-CN" });

const peopleView = async (page: Page) => {
  await page.getByRole("button", { name: "人脉", exact: true }).click();
  const grid = page.getByRole("grid", { name: "联系人" });
  await expect(grid).toBeVisible();
  return grid;
};

/** The contact the workspace has selected, as its panel names it. */
const panel = (page: Page) => page.getByRole("complementary", { name: "联系人详情" });

test("a new contact named with spaces around it is stored trimmed, selected, and shown in the list and the graph", async ({
  page,
}) => {
  const userId = await newDevice(page);
  await page.getByRole("button", { name: "新建联系人", exact: true }).click();
  const dialog = page.getByRole("dialog", { name: "新建联系人" });
  const create = dialog.getByRole("button", { name: "创建" });
  const name = dialog.getByPlaceholder("必填");
  await expect(name).toBeFocused();

  // Only spaces: nothing to create, and Enter does nothing.
  await name.fill("   ");
  await expect(create).toBeDisabled();
  await name.press("Enter");
  await expect(dialog).toBeVisible();

  await name.fill("  Ann  ");
  await expect(create).toBeEnabled();
  await name.press("Enter");
  await expect(dialog).toHaveCount(0);
  await expect(page.getByRole("status")).toHaveText("✓ 已创建「Ann」");
  await expect(panel(page).getByRole("textbox", { name: "姓名" })).toHaveValue("Ann");

  // In the graph (its search finds her) and in the list.
  await page.getByPlaceholder("搜索并定位到某人…").fill("ann");
  await expect(page.getByRole("listbox", { name: "搜索结果" }).getByRole("option", { name: /Ann/ })).toHaveCount(1);
  const grid = await peopleView(page);
  await expect(grid.getByRole("row", { name: /Ann/ })).toHaveCount(1);
  await expect(page.getByText("共 1 位联系人")).toBeVisible();

  expect(
    await stored("SELECT name, company, role, phone, strength, interaction_count FROM contacts WHERE user_id = ?", [
      userId,
    ]),
  ).toEqual([{ name: "Ann", company: "", role: "", phone: "", strength: 50, interaction_count: 0 }]);
});

test("Escape or a press on the backdrop closes the dialog without creating; a press that starts inside does not", async ({
  page,
}) => {
  const userId = await newDevice(page);
  const dialog = page.getByRole("dialog", { name: "新建联系人" });
  await page.keyboard.press("Control+N");
  await dialog.getByPlaceholder("必填").fill("Bo");
  await dialog.getByLabel("电话").fill("13800000000");
  await dialog.getByLabel("电话").press("Escape");
  await expect(dialog).toHaveCount(0);

  await page.keyboard.press("Control+N");
  await expect(dialog.getByPlaceholder("必填")).toHaveValue("");
  const box = (await dialog.boundingBox())!;
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(5, 5);
  await page.mouse.up();
  await expect(dialog).toBeVisible();
  await page.mouse.click(5, 5);
  await expect(dialog).toHaveCount(0);
  expect(await stored("SELECT id FROM contacts WHERE user_id = ?", [userId])).toEqual([]);
});

test("the list searches, orders, selects by its boxes, and opens a contact from its name but not its tag", async ({
  page,
}) => {
  await deviceWith(page, [
    { name: "Ann", strength: 40, role: "Engineer", company: "acme ltd" },
    { name: "Bo", strength: 80, city: "上海" },
    { name: "Cy", strength: 40, industry: "Finance" },
    { name: "Di", strength: 60 },
  ]);
  const grid = await peopleView(page);
  const row = (name: string) => grid.getByRole("row", { name: new RegExp(name) });
  const search = page.getByPlaceholder("搜索姓名、公司、行业、城市、标签…");

  // Strongest first, below the header row.
  await expect(row("Bo")).toHaveAttribute("aria-rowindex", "2");
  await expect(row("Di")).toHaveAttribute("aria-rowindex", "3");
  await search.fill("ENGINEER ACME");
  await expect(grid.getByRole("row")).toHaveCount(2);
  await expect(page.getByText("1 / 4 位")).toBeVisible();
  await expect(row("Ann")).toContainText("Engineer · acme ltd");

  // The selection outlives the search; the header box takes exactly the shown rows.
  await grid.getByRole("checkbox", { name: "选择 Ann" }).click();
  await search.fill("");
  await grid.getByRole("checkbox", { name: "选择 Bo" }).click();
  await expect(page.getByRole("toolbar", { name: "批量归类" })).toContainText("已选 2 人");
  await search.fill("上海");
  await expect(grid.getByRole("checkbox", { name: "全选" })).toBeChecked();
  await grid.getByRole("checkbox", { name: "全选" }).click();
  await expect(page.getByRole("toolbar", { name: "批量归类" })).toHaveCount(0);
  await search.fill("zzz");
  await expect(grid.getByText("没有匹配的联系人")).toBeVisible();
  await expect(grid.getByRole("checkbox", { name: "全选" })).not.toBeChecked();
  await search.fill("   ");
  await expect(page.getByText("共 4 位联系人")).toBeVisible();

  // The tag pill opens its picker and nothing else; the name opens the contact.
  const di = row("Di");
  await di.getByRole("button", { name: "＋ 归类" }).click();
  await expect(page.getByRole("menu")).toBeVisible();
  await expect(panel(page)).toHaveCount(0);
  await di.getByText("Di", { exact: true }).click();
  await expect(page.getByRole("menu")).toHaveCount(0);
  await expect(panel(page).getByRole("textbox", { name: "姓名" })).toHaveValue("Di");
});

test("ten thousand contacts: the last row is reached by scrolling and opens", async ({ page }) => {
  // Storing and loading a network this size takes longer than a small journey.
  test.slow();
  const network = Array.from({ length: 9999 }, (_, i) => ({ name: `联系人${i}`, strength: 1 + (i % 100) }));
  await deviceWith(page, [...network, { name: "最后一位", strength: 0, company: "尾声" }]);
  const grid = await peopleView(page);
  await expect(page.getByText("共 10,000 位联系人")).toBeVisible();
  await expect(grid).toHaveAttribute("aria-rowcount", "10001");

  // Scrolled with the wheel to the very end, the weakest contact is the last row.
  await grid.hover();
  const last = grid.getByRole("row", { name: /最后一位/ });
  while (!(await last.isVisible())) await page.mouse.wheel(0, 20000);
  await expect(last).toHaveAttribute("aria-rowindex", "10001");
  await expect(last).toContainText("尾声");
  await last.getByText("最后一位").click();
  await expect(panel(page).getByRole("textbox", { name: "姓名" })).toHaveValue("最后一位");

  // The keyboard walks the same list from the clicked row: Home to the first, End back to the last.
  await page.keyboard.press("Escape");
  await expect(panel(page)).toHaveCount(0);
  await page.keyboard.press("Home");
  const first = grid.locator('[role="row"][aria-rowindex="2"]');
  await expect(first).toBeFocused();
  await expect(first).toBeInViewport();
  await page.keyboard.press("ArrowDown");
  await expect(grid.locator('[role="row"][aria-rowindex="3"]')).toBeFocused();
  await page.keyboard.press("End");
  await expect(last).toBeFocused();
  await page.keyboard.press("Enter");
  await expect(panel(page).getByRole("textbox", { name: "姓名" })).toHaveValue("最后一位");
});
