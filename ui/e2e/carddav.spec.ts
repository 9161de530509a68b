// A user links the phone's address book in the sync settings: the card a phone put on the server
// (vCard 3.0, a photo, two numbers) becomes a contact after the first sync's preview, and an edit
// in Kithra reaches the card with the photo and the second number kept. The page's requests go
// through the host's relay to a real Radicale.
import { expect, test } from "@playwright/test";

import { readCard } from "../src/data/carddav/cardText";
import { PHONE_CARD } from "../tests/integration/phoneCards";
import { pageChannel } from "../tests/integration/serveBridge";
import { startRadicale, type Radicale } from "../tests/integration/radicale";
import { newDevice, stored } from "./network";

test.use({ locale: "zh-CN" });

let radicale: Radicale;
test.beforeAll(async () => {
  radicale = await startRadicale();
  const put = await radicale.request("PUT", `${radicale.book}ann.vcf`, PHONE_CARD, { "Content-Type": "text/vcard" });
  expect(put.status).toBe(201);
});
test.afterAll(async () => {
  await radicale?.stop();
});

test("connect, preview, link: the phone's card is a contact, and an edit goes back to it", async ({ page }) => {
  const userId = await newDevice(page);
  await page.getByRole("button", { name: /同步设置/ }).click();
  const section = page.getByRole("dialog", { name: "同步设置" }).getByRole("region", { name: "手机通讯录（CardDAV）" });

  await section.getByLabel("服务器地址").fill(radicale.origin);
  await section.getByLabel("用户名").fill(radicale.user);
  await section.getByLabel("密码（或应用专用密码）").fill("wrong");
  await section.getByRole("button", { name: "连接" }).click();
  await expect(section.getByRole("alert")).toHaveText("用户名或密码错误");
  await page.screenshot({ path: test.info().outputPath("carddav-connect.png") });

  await section.getByLabel("密码（或应用专用密码）").fill(radicale.password);
  await section.getByRole("button", { name: "连接" }).click();
  await expect(section.getByText("1 张名片，其中 0 张像已有的人。")).toBeVisible();
  await page.screenshot({ path: test.info().outputPath("carddav-preview.png") });
  await section.getByRole("button", { name: "关联并同步" }).click();
  await expect(section.getByText(`已关联：${radicale.origin}`)).toBeVisible();
  await page.screenshot({ path: test.info().outputPath("carddav-linked.png") });

  const rows = await stored<{ id: string; name: string; phone: string }>(
    "SELECT id, name, phone FROM contacts WHERE user_id = ? AND deleted_at IS NULL",
    [userId],
  );
  expect(rows).toEqual([expect.objectContaining({ name: "Ann Lee", phone: "+1 555 0101" })]);

  // An edit in Kithra's store, as the contact panel writes it, then "sync now".
  const invoke = await pageChannel(process.env.KITHRA_URL!);
  await invoke("plugin:sql|load", { db: "sqlite:kithra.db" });
  await invoke("plugin:sql|execute", {
    db: "sqlite:kithra.db",
    query: "UPDATE contacts SET phone = ?, updated_at = ?, synced = 0 WHERE id = ?",
    values: ["+1 555 0777", new Date().toISOString(), rows[0]!.id],
  });
  await section.getByRole("button", { name: "立即同步" }).click();
  await expect(section.getByText("上次同步：收到 0，送出 1")).toBeVisible();
  const card = await (await radicale.request("GET", `${radicale.book}ann.vcf`)).text();
  expect(readCard(card)).toMatchObject({ name: "Ann Lee", phone: "+1 555 0777" });
  const lines = card.replace(/\r?\n[ \t]/g, "").split(/\r?\n/);
  expect(lines).toContain("TEL;TYPE=WORK:+1 555 0202");
  expect(lines.find((l) => l.startsWith("PHOTO"))).toContain("iVBORw0KGgo");
});
