// Kithra opened from a web host, beside a desktop device of the same account: the page works on the
// cloud tables and follows their change feed, and an account sealed by encryption stays sealed.
import { readFileSync } from "node:fs";
import { resolve } from "node:path";

import { expect, test, type Browser, type Page } from "@playwright/test";

import { instanceSql } from "../tests/integration/cloudHarness";
import { PASSWORD, signUpHere } from "./account";
import { deviceWith, type SeedContact, type SeedTag } from "./network";

test.use({ locale: "zh-CN" });
test.describe.configure({ timeout: 120_000 });

/** A network of two contacts, one of them tagged; the tag's id is new each time. */
function network(): { contacts: SeedContact[]; tags: SeedTag[] } {
  const tag = { id: crypto.randomUUID(), name: "同事", color: "#4aa3df", sort: 1 };
  return {
    contacts: [
      { name: "Ann", strength: 80, company: "远山科技", category_id: tag.id },
      { name: "Bo", strength: 60 },
    ],
    tags: [tag],
  };
}

/** What the cloud holds, read in PostgreSQL past row security. */
const cloudRows = (query: string, values: unknown[]) => instanceSql(process.env.KITHRA_CLOUD_INSTANCE!, query, values);

const accountContacts = (email: string) =>
  cloudRows(
    `SELECT c.id, c.name, c.enc, c.updated_at FROM public.contacts c JOIN auth.users u ON u.id::text = c.user_id
     WHERE u.email = $1 ORDER BY c.id`,
    [email],
  );

/** The desktop device (kithra-serve's page) with a network, signed up to a new account and synced. */
async function desktopAccount(desktop: Page): Promise<string> {
  const { contacts, tags } = network();
  await deviceWith(desktop, contacts, tags);
  const email = `e2e-web-${crypto.randomUUID()}@example.test`;
  await desktop.getByRole("button", { name: /本地模式/ }).click();
  await desktop.getByRole("menuitem", { name: "登录 / 注册" }).click();
  await signUpHere(desktop, email);
  await expect.poll(async () => (await accountContacts(email)).length).toBe(contacts.length);
  return email;
}

/** A browser of its own, on the web host's page, signed in to the account. */
async function webSignedIn(browser: Browser, email: string): Promise<Page> {
  const web = await (await browser.newContext({ locale: "zh-CN" })).newPage();
  await web.goto(process.env.KITHRA_WEB_URL!);
  await web.getByLabel("邮箱").fill(email);
  await web.getByLabel("密码", { exact: true }).fill(PASSWORD);
  await web.getByRole("button", { name: "登录", exact: true }).click();
  await expect(web.getByRole("button", { name: new RegExp(email) })).toBeVisible();
  return web;
}

async function peopleView(page: Page) {
  await page.getByRole("button", { name: "人脉", exact: true }).click();
  return page.getByRole("grid", { name: "联系人" });
}

async function rename(page: Page, from: string, to: string) {
  const grid = await peopleView(page);
  await grid
    .getByRole("row", { name: new RegExp(from) })
    .getByText(from, { exact: true })
    .click();
  const name = page.getByRole("complementary", { name: "联系人详情" }).getByRole("textbox", { name: "姓名" });
  await name.fill(to);
  await name.press("Tab");
  await expect(page.getByRole("status")).toHaveText("✓ 已保存");
}

test("served as plain static files the page opens on the sign-in screen, with no way back to local use", async ({
  page,
}) => {
  await page.goto(process.env.KITHRA_WEB_URL!);
  await expect(page.getByRole("heading", { name: "登录" })).toBeVisible();
  expect(await page.evaluate(() => window.__KITHRA_HOST__)).toBeUndefined();
  await expect(page.getByText("← 先本地使用（不登录）")).toHaveCount(0);
  await page.screenshot({ path: test.info().outputPath("sign-in.png") });
});

// One account through three journeys, in order: what the desktop synced shows in the browser,
// edits travel both ways, and then encryption is turned on.
test.describe.serial("a desktop device and a browser on one account", () => {
  let desktop: Page;
  let web: Page;
  let email: string;

  test.beforeAll(async ({ browser }) => {
    desktop = await (await browser.newContext({ baseURL: process.env.KITHRA_URL, locale: "zh-CN" })).newPage();
    email = await desktopAccount(desktop);
    web = await webSignedIn(browser, email);
  });

  test.afterAll(async () => {
    await desktop?.context().close();
    await web?.context().close();
  });

  test("signed in, the browser shows the contacts and tags the desktop synced, no sync settings, and the assistant", async () => {
    const grid = await peopleView(web);
    await expect(grid.getByRole("row", { name: /Ann/ })).toContainText("同事");
    await expect(grid.getByRole("row", { name: /Ann/ })).toContainText("远山科技");
    await expect(grid.getByRole("row", { name: /Bo/ })).toBeVisible();
    await expect(web.getByText("共 2 位联系人")).toBeVisible();
    await expect(web.getByRole("button", { name: /同步设置/ })).toHaveCount(0);
    await web.screenshot({ path: test.info().outputPath("workspace.png") });

    // The assistant answers the page's own session.
    await grid.getByRole("row", { name: /Ann/ }).getByText("Ann", { exact: true }).click();
    const panel = web.getByRole("complementary", { name: "联系人详情" });
    await panel.getByRole("button", { name: "✦ AI 概括这段关系" }).click();
    await expect(panel.locator(".panel-summary-text")).toContainText("Ann");
    await panel.getByRole("button", { name: "关闭" }).click();
  });

  test("a browser edit reaches the desktop on its next pass; a desktop edit reaches the open page without a reload", async () => {
    await rename(web, "Bo", "Bo Chen");
    await expect.poll(async () => (await accountContacts(email)).map((c) => c.name).sort()).toEqual(["Ann", "Bo Chen"]);
    const desktopGrid = await peopleView(desktop);
    await desktop.getByRole("button", { name: "刷新数据" }).click();
    await expect(desktopGrid.getByRole("row", { name: /Bo Chen/ })).toBeVisible();

    // The page stays the same page: a reload would lose this mark.
    await web.evaluate(() => ((window as { stayed?: boolean }).stayed = true));
    await rename(desktop, "Ann", "Ann Lee");
    await expect((await peopleView(web)).getByRole("row", { name: /Ann Lee/ })).toBeVisible();
    expect(await web.evaluate(() => (window as { stayed?: boolean }).stayed)).toBe(true);
  });

  test("with encryption on, the browser shows the notice, offers no edit, and the cloud rows stay sealed", async () => {
    await desktop.getByRole("button", { name: /同步设置/ }).click();
    const settings = desktop.getByRole("dialog", { name: "同步设置" });
    await settings.getByLabel("加密口令").fill("Passphrase-1");
    await settings.getByRole("button", { name: "启用" }).click();
    // On, once every row went up sealed; deriving the key and sealing take a while on a busy machine.
    await expect(settings.getByText("● 已开启")).toBeVisible({ timeout: 30_000 });

    // The change feed brings the notice to the open page.
    const notice = web.getByText("此账户已开启端到端加密，只能在已解锁的桌面设备上查看和编辑。");
    await expect(notice).toBeVisible();
    await expect
      .poll(async () => (await accountContacts(email)).map((c) => [c.name, !!c.enc]))
      .toEqual([
        [null, true],
        [null, true],
      ]);
    const sealed = await accountContacts(email);

    // From here on the page sends nothing but reads to the cloud's tables.
    const writes: string[] = [];
    web.on("request", (r) => {
      if (r.url().includes("/rest/v1/") && r.method() !== "GET" && r.method() !== "HEAD") writes.push(r.url());
    });
    await web.reload();
    await expect(notice).toBeVisible();
    await expect(web.getByRole("button", { name: "新建联系人", exact: true })).toHaveCount(0);
    await expect(web.getByRole("button", { name: "管理分类" })).toHaveCount(0);
    await web.keyboard.press("Control+N");
    await web.getByRole("button", { name: "快速搜索" }).click();
    // The palette shows what a sealed account cannot do, disabled.
    await expect(web.getByRole("option", { name: /管理分类/ })).toBeDisabled();
    await web.keyboard.press("Escape");
    await expect(web.getByRole("dialog")).toHaveCount(0);
    await web.getByRole("button", { name: "人脉", exact: true }).click();
    await expect(notice).toBeVisible();
    await expect(web.getByRole("grid")).toHaveCount(0);
    await web.screenshot({ path: test.info().outputPath("encrypted.png") });

    expect(writes).toEqual([]);
    expect(await accountContacts(email)).toEqual(sealed);
  });
});

/** A new account, signed up in the page; answers its e-mail. */
async function webSignUp(page: Page): Promise<string> {
  const email = `e2e-web-${crypto.randomUUID()}@example.test`;
  await page.goto(process.env.KITHRA_WEB_URL!);
  await signUpHere(page, email);
  return email;
}

test("the browser imports a vCard file into the account and downloads it again as vCard and as a backup", async ({
  page,
}) => {
  const email = await webSignUp(page);
  await page.getByRole("button", { name: "导入", exact: true }).click();
  const dialog = page.getByRole("dialog", { name: "导入联系人" });
  const chooser = page.waitForEvent("filechooser");
  await dialog.getByRole("button", { name: "选择文件…" }).click();
  await (await chooser).setFiles(resolve(import.meta.dirname, "../src/workspace/transfer/fixtures/contacts-4.0.vcf"));
  await dialog.getByRole("button", { name: "导入 2 位" }).click();
  await expect(page.getByRole("status")).toHaveText("✓ 导入完成：新增 2，合并 0，跳过 0");
  await expect
    .poll(async () => (await accountContacts(email)).map((c) => c.name).sort())
    .toEqual(["Zoë Martin, PhD", "李雷"]);

  await peopleView(page);
  await page.screenshot({ path: test.info().outputPath("imported.png") });
  const save = async (format: string) => {
    await page.getByRole("button", { name: "导出", exact: true }).click();
    const exporting = page.getByRole("dialog", { name: "导出与备份" });
    await exporting.getByRole("radio", { name: format }).check();
    const download = page.waitForEvent("download");
    await exporting.getByRole("button", { name: "保存…" }).click();
    return readFileSync(await (await download).path(), "utf8");
  };
  const vcard = await save("vCard 4.0（.vcf）");
  expect(vcard).toContain("FN:Zoë Martin\\, PhD\r\n");
  expect(vcard).toContain("FN:李雷\r\n");
  const backup = JSON.parse(await save("完整备份：联系人、分类和提醒（.json）")) as { contacts: { name: string }[] };
  expect(backup.contacts.map((c) => c.name).sort()).toEqual(["Zoë Martin, PhD", "李雷"]);
});

/** How many sessions of the account the cloud still keeps open. */
async function openSessions(email: string): Promise<number> {
  const [row] = await cloudRows(
    `SELECT count(*)::int AS n FROM auth.sessions s JOIN auth.users u ON u.id = s.user_id
     WHERE u.email = $1 AND s.revoked_at IS NULL`,
    [email],
  );
  return (row as { n: number }).n;
}

test("“Sign out” ends this browser's session only; signing out of all devices ends every one", async ({
  page,
  browser,
}) => {
  const email = await webSignUp(page);
  const other = await webSignedIn(browser, email);
  expect(await openSessions(email)).toBe(2);

  await page.getByRole("button", { name: new RegExp(email) }).click();
  await page.getByRole("menuitem", { name: "退出登录", exact: true }).click();
  await expect(page.getByRole("heading", { name: "登录" })).toBeVisible();
  await expect.poll(() => openSessions(email)).toBe(1);
  // The other browser is still signed in, after a reload too.
  await other.reload();
  await expect(other.getByRole("button", { name: new RegExp(email) })).toBeVisible();

  // Signed in here again, then signed out of every device from the other browser.
  await page.getByLabel("邮箱").fill(email);
  await page.getByLabel("密码", { exact: true }).fill(PASSWORD);
  await page.getByRole("button", { name: "登录", exact: true }).click();
  await expect(page.getByRole("button", { name: new RegExp(email) })).toBeVisible();
  expect(await openSessions(email)).toBe(2);
  await other.getByRole("button", { name: new RegExp(email) }).click();
  await other.getByRole("menuitem", { name: "在所有设备上退出登录" }).click();
  await expect(other.getByRole("heading", { name: "登录" })).toBeVisible();
  await expect.poll(() => openSessions(email)).toBe(0);
});

test("signing out in the browser returns to the sign-in screen, and a reload stays signed out", async ({ page }) => {
  const email = await webSignUp(page);
  const badge = page.getByRole("button", { name: new RegExp(email) });
  // The session outlives a reload until the user signs out.
  await page.reload();
  await expect(badge).toBeVisible();

  await badge.click();
  await page.getByRole("menuitem", { name: "退出登录", exact: true }).click();
  await expect(page.getByRole("heading", { name: "登录" })).toBeVisible();
  await page.reload();
  await expect(page.getByRole("heading", { name: "登录" })).toBeVisible();
  await expect(badge).toHaveCount(0);
});
