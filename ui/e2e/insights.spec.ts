// The insights view as a local user sees it: the figures of their network, the strong relationships
// gone quiet with a contact logged from the list, and the assistant answering on the device.
import { expect, test } from "@playwright/test";

test.use({ locale: "zh-CN", viewport: { width: 1280, height: 900 } });

const DEVICE = "e2e-insights-device";
const DAY = 86_400_000;

test.beforeEach(async ({ context, page }) => {
  await context.addInitScript((device) => {
    if (localStorage.getItem("kithra_device_id") !== device) {
      localStorage.clear();
      localStorage.setItem("kithra_device_id", device);
    }
  }, DEVICE);
  await page.goto("/");
  await expect(page.getByRole("button", { name: /本地模式/ })).toBeVisible();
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
  const people = [
    { name: "王小明", strength: 88, days: 120, industry: "科技", role: "工程师", company: "远山科技" },
    { name: "Ann", strength: 75, days: 70, industry: "金融", role: null, company: "Acme" },
    { name: "李华", strength: 60, days: 5, industry: "科技", role: null, company: null },
    { name: "赵敏", strength: 40, days: 400, industry: null, role: null, company: null },
  ];
  await page.evaluate(
    async ({ people, user, day }) => {
      const invoke = window.__KITHRA_IPC__!.invoke;
      const run = (query: string, values: unknown[]) =>
        invoke("plugin:sql|execute", { db: "sqlite:kithra.db", query, values });
      await run("DELETE FROM contacts WHERE user_id = ?", [user]);
      const now = new Date().toISOString();
      for (const [i, p] of people.entries()) {
        await run(
          "INSERT INTO contacts (id, user_id, name, strength, industry, role, company, last_contact_at, interaction_count, created_at, updated_at) VALUES (?,?,?,?,?,?,?,?,?,?,?)",
          [
            `ins-${i}`,
            user,
            p.name,
            p.strength,
            p.industry,
            p.role,
            p.company,
            new Date(Date.now() - p.days * day - 60_000).toISOString(),
            3,
            now,
            now,
          ],
        );
      }
    },
    { people, user: DEVICE, day: DAY },
  );
  await page.reload();
  await page.getByRole("navigation").getByText("洞察").click();
  await expect(page.getByRole("heading", { name: "数据洞察" })).toBeVisible();
});

test("the figures, the bands, the industries and the quiet strong relationships", async ({ page }) => {
  const values = page.locator(".stat-value");
  await expect(values).toHaveText(["4", "2", "66", "2"]);
  await expect(page.getByRole("region", { name: "关系强度分布" })).toContainText("核心 2中坚 1较弱 1");
  await expect(page.getByRole("region", { name: "行业分布" })).toContainText(/科技\s*2/);
  const quiet = page.getByRole("region", { name: "该维护的关系" }).getByRole("listitem");
  await expect(quiet).toHaveCount(2);
  await expect(quiet.first()).toContainText("王小明");
  await expect(quiet.first()).toContainText("工程师 · 远山科技");
  await expect(quiet.first()).toContainText("120 天");
  await page.screenshot({ path: test.info().outputPath("insights.png"), fullPage: true });

  // Logging a contact from the list takes it off the list and out of the quiet count, and opens nothing.
  await quiet.first().hover();
  await quiet.first().getByRole("button", { name: "✓ 记联系" }).click();
  await expect(quiet).toHaveCount(1);
  await expect(values.nth(3)).toHaveText("1");
  await expect(page.getByRole("complementary", { name: "联系人详情" })).toHaveCount(0);
  // A click on the row opens the contact.
  await quiet.first().getByText("Ann", { exact: true }).click();
  await expect(
    page.getByRole("complementary", { name: "联系人详情" }).getByRole("textbox", { name: "姓名" }),
  ).toHaveValue("Ann");
});

test("without an account the assistant answers on the device, sending nothing", async ({ page }) => {
  const sent: string[] = [];
  page.on("request", (r) => {
    if (r.url().includes("/functions/v1/")) sent.push(r.url());
  });
  await page.getByRole("button", { name: "AI 挑选" }).click();
  const weekly = page.getByRole("region", { name: "本周该联系谁" });
  await expect(weekly.locator(".weekly-name")).toHaveText(["王小明", "赵敏", "Ann"]);
  await expect(weekly).toContainText("关系强度 88，已 120 天未联系。");
  const quiet = page.getByRole("region", { name: "该维护的关系" }).getByRole("listitem");
  await quiet.first().hover();
  await quiet.first().getByRole("button", { name: "✦ AI 起草" }).click();
  const dialog = page.getByRole("dialog", { name: "AI 重连助手" });
  await expect(dialog).toContainText("给 王小明 的问候");
  await expect(dialog.locator(".assistant-text")).toContainText("王小明，好久不见！");
  await expect(dialog.getByRole("button", { name: "复制" })).toBeEnabled();
  await page.keyboard.press("Escape");
  await expect(dialog).toHaveCount(0);
  expect(sent).toEqual([]);
});
