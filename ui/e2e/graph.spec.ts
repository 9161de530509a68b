// The constellation graph as a user meets it: nodes found by their colour on the canvas and
// clicked, the search box, the control bar's count and paging, and the tag legend's filter.
import { expect, test, type Page } from "@playwright/test";

test.use({ locale: "zh-CN", viewport: { width: 1280, height: 800 } });

const TAGS = [
  { id: "tag-cyan", name: "老同学", color: "#00e5ff" },
  { id: "tag-pink", name: "合作伙伴", color: "#ff00cc" },
  { id: "tag-lime", name: "邻居", color: "#aaff00" },
  { id: "tag-empty", name: "无人", color: "#8888ff" },
];
const TAGGED = [
  { name: "王小明", strength: 95, tag: "tag-cyan" },
  { name: "Ann", strength: 90, tag: "tag-pink" },
  { name: "李华", strength: 85, tag: "tag-lime" },
];
const OTHERS = 98;

/** The device this spec's user works on: its contacts belong to it. */
const DEVICE = "e2e-graph-device";

/** Every page of this spec starts as the same local user. */
test.beforeEach(async ({ context }) => {
  await context.addInitScript((device) => {
    if (localStorage.getItem("kithra_device_id") !== device) {
      localStorage.clear();
      localStorage.setItem("kithra_device_id", device);
    }
  }, DEVICE);
});

/** The user's store holds the tags, the three tagged contacts and 98 colleagues. */
test.beforeAll(async ({ browser }) => {
  const context = await browser.newContext();
  await context.addInitScript((device) => localStorage.setItem("kithra_device_id", device), DEVICE);
  const page = await context.newPage();
  await page.goto("/");
  // The store makes its tables as the workspace opens.
  await expect
    .poll(() =>
      page
        .evaluate(async () => {
          const rows = await window.__KITHRA_IPC__!.invoke("plugin:sql|select", {
            db: "sqlite:kithra.db",
            query: "SELECT name FROM sqlite_master WHERE name = 'contacts'",
            values: [],
          });
          return (rows as unknown[]).length;
        })
        .catch(() => 0),
    )
    .toBe(1);
  await page.evaluate(
    async ({ tags, tagged, others, user }) => {
      const invoke = window.__KITHRA_IPC__!.invoke;
      const db = "sqlite:kithra.db";
      const run = (query: string, values: unknown[]) => invoke("plugin:sql|execute", { db, query, values });
      await run("DELETE FROM contacts WHERE user_id = ?", [user]);
      await run("DELETE FROM rel_categories WHERE user_id = ?", [user]);
      const now = new Date().toISOString();
      for (const [i, t] of tags.entries()) {
        await run(
          "INSERT INTO rel_categories (id, user_id, name, color, sort, created_at, updated_at) VALUES (?,?,?,?,?,?,?)",
          [t.id, user, t.name, t.color, i, now, now],
        );
      }
      const people = [
        ...tagged,
        ...Array.from({ length: others }, (_, i) => ({ name: `同事${i + 1}`, strength: 10 + (i % 60), tag: null })),
      ];
      for (const [i, p] of people.entries()) {
        await run(
          "INSERT INTO contacts (id, user_id, name, strength, interaction_count, category_id, created_at, updated_at) VALUES (?,?,?,?,?,?,?,?)",
          [`graph-${i}`, user, p.name, p.strength, 10, p.tag, now, now],
        );
      }
    },
    { tags: TAGS, tagged: TAGGED, others: OTHERS, user: DEVICE },
  );
  await context.close();
});

/** The graph with the user's contacts, held still so that a node stays where it was found. */
async function open(page: Page) {
  await page.goto("/");
  await expect(page.getByTestId("graph-canvas")).toBeVisible();
  const bar = page.getByRole("toolbar", { name: "图谱控制" });
  for (let i = 0; i < 3 && !(await bar.getByRole("button", { name: "⏸ 静止" }).isVisible()); i++) {
    await bar.getByRole("button", { name: /旋转|呼吸/ }).click();
  }
  await expect(bar.getByRole("button", { name: "⏸ 静止" })).toBeVisible();
}

/** Where a node of this colour is drawn (its body's centre, in page pixels), and how much of it shows. */
async function findColour(page: Page, hex: string) {
  return page.getByTestId("graph-canvas").evaluate((el, hex) => {
    const canvas = el as HTMLCanvasElement;
    const [r, g, b] = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
    const data = canvas.getContext("2d")!.getImageData(0, 0, canvas.width, canvas.height).data;
    let n = 0;
    let sx = 0;
    let sy = 0;
    for (let i = 0; i < data.length; i += 4) {
      if (Math.abs(data[i]! - r!) + Math.abs(data[i + 1]! - g!) + Math.abs(data[i + 2]! - b!) < 70) {
        n++;
        sx += (i / 4) % canvas.width;
        sy += Math.floor(i / 4 / canvas.width);
      }
    }
    const box = canvas.getBoundingClientRect();
    const k = box.width / canvas.width;
    return { pixels: n, x: box.left + (sx / Math.max(1, n)) * k, y: box.top + (sy / Math.max(1, n)) * k };
  }, hex);
}

test.beforeEach(async ({ page }) => open(page));

test("clicking a node opens that contact", async ({ page }) => {
  for (const [i, person] of TAGGED.entries()) {
    const at = await findColour(page, TAGS[i]!.color);
    expect(at.pixels, `${person.name} is drawn`).toBeGreaterThan(20);
    await page.mouse.click(at.x, at.y);
    await expect(
      page.getByRole("complementary", { name: "联系人详情" }).getByRole("textbox", { name: "姓名" }),
    ).toHaveValue(person.name);
  }
});

test("the control bar counts every contact and pages through them both ways", async ({ page }) => {
  const bar = page.getByRole("toolbar", { name: "图谱控制" });
  await expect(bar).toContainText("共 101 位");
  await expect(bar).toContainText("1–100");
  await bar.getByRole("button", { name: "下一批" }).click();
  await expect(bar).toContainText("101–101");
  await bar.getByRole("button", { name: "下一批" }).click();
  await expect(bar).toContainText("1–100");
  await bar.getByRole("button", { name: "上一批" }).click();
  await expect(bar).toContainText("101–101");
});

test("the search box lists six matches at most, and picking one opens and centres it", async ({ page }) => {
  const search = page.getByRole("textbox", { name: "搜索并定位到某人…" });
  await search.fill("同事");
  await expect(page.getByRole("listbox", { name: "搜索结果" }).getByRole("option")).toHaveCount(6);
  await search.fill("ann");
  const results = page.getByRole("listbox", { name: "搜索结果" }).getByRole("option");
  await expect(results).toHaveCount(1);
  await results.click();
  await expect(
    page.getByRole("complementary", { name: "联系人详情" }).getByRole("textbox", { name: "姓名" }),
  ).toHaveValue("Ann");
  // The view flies to her: her node ends up in the middle of the canvas.
  const box = (await page.getByTestId("graph-canvas").boundingBox())!;
  await expect
    .poll(async () => {
      const at = await findColour(page, "#ff00cc");
      return Math.hypot(at.x - (box.x + box.width / 2), at.y - (box.y + box.height / 2));
    })
    .toBeLessThan(6);
});

test("a tag in the legend dims everyone else, and an empty tag shows nobody", async ({ page }) => {
  const before = await findColour(page, "#aaff00");
  await page.getByRole("button", { name: "老同学" }).click();
  await expect(page.getByRole("toolbar", { name: "图谱控制" })).toContainText("筛选中 1 人");
  await expect.poll(async () => (await findColour(page, "#aaff00")).pixels).toBeLessThan(before.pixels / 5);
  expect((await findColour(page, "#00e5ff")).pixels).toBeGreaterThan(20);
  await page.getByRole("button", { name: "无人" }).click();
  await expect(page.getByRole("toolbar", { name: "图谱控制" })).toContainText("筛选中 0 人");
  await page.getByRole("button", { name: "清除" }).click();
  await expect(page.getByRole("toolbar", { name: "图谱控制" })).toContainText("1–100");
});
