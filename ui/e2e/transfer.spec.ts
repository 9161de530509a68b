// A user moves in from their phone or mail program and takes everything out again: import from
// the empty start screen and the people view, look-alikes skipped, the faulty part of a file left out, and the
// exports and backup downloaded.
import { readFileSync } from "node:fs";
import { resolve } from "node:path";

import { expect, test, type Page } from "@playwright/test";

import { pageChannel } from "../tests/integration/serveBridge";
import { deviceWith, newDevice, stored } from "./network";

test.use({ locale: "zh-CN" });

const FIXTURES = resolve(import.meta.dirname, "../src/workspace/transfer/fixtures");

async function chooseFile(page: Page, dialog: ReturnType<Page["getByRole"]>, file: string) {
  const chooser = page.waitForEvent("filechooser");
  await dialog.getByRole("button", { name: "选择文件…" }).click();
  await (await chooser).setFiles(resolve(FIXTURES, file));
}

test("a Google Contacts export imported from the empty start screen becomes three contacts", async ({ page }) => {
  const userId = await newDevice(page);
  await page.getByRole("button", { name: "导入", exact: true }).click();
  const dialog = page.getByRole("dialog", { name: "导入联系人" });
  // The file is read by a worker of the app's own, which the page's policy lets run.
  const worker = page.waitForEvent("worker");
  await chooseFile(page, dialog, "google.csv");
  expect(new URL((await worker).url()).pathname).toMatch(/^\/assets\/readFile\.worker-[\w-]+\.js$/);
  await expect(dialog.getByText("google.csv 中有 3 位联系人")).toBeVisible();
  await page.screenshot({ path: test.info().outputPath("import-preview.png") });
  await dialog.getByRole("button", { name: "导入 3 位" }).click();

  await expect(page.getByRole("status")).toHaveText("✓ 导入完成：新增 3，合并 0，跳过 0");
  expect(
    await stored(
      "SELECT name, company, email, city, birthday, strength, synced FROM contacts WHERE user_id = ? ORDER BY name",
      [userId],
    ),
  ).toEqual([
    {
      name: "Ann Lee",
      company: "Acme Ltd",
      email: "ann@acme.com",
      city: "Beijing",
      birthday: "1985-04-12",
      strength: 50,
      synced: 0,
    },
    { name: "Bo Chen", company: "", email: null, city: null, birthday: null, strength: 50, synced: 0 },
    {
      name: "Cara Diaz",
      company: "Initech",
      email: "cara@initech.com",
      city: "Austin",
      birthday: null,
      strength: 50,
      synced: 0,
    },
  ]);
});

test("a vCard whose first person is already here: skipping her adds only the other", async ({ page }) => {
  const userId = await deviceWith(page, [{ name: "Ann Lee", company: "Acme Ltd", strength: 70 }]);
  await page.getByRole("button", { name: "人脉", exact: true }).click();
  await page.getByRole("button", { name: "导入", exact: true }).click();
  const dialog = page.getByRole("dialog", { name: "导入联系人" });
  await chooseFile(page, dialog, "contacts-3.0.vcf");
  await expect(dialog.getByText("1 位看起来已在 Kithra 中")).toBeVisible();
  await expect(dialog.getByText("疑似 Ann Lee")).toBeVisible();
  await dialog.getByRole("radiogroup", { name: "Ann Lee" }).getByRole("radio", { name: "跳过" }).click();
  await page.screenshot({ path: test.info().outputPath("import-duplicates.png") });
  await dialog.getByRole("button", { name: "导入 1 位" }).click();

  await expect(page.getByRole("status")).toHaveText("✓ 导入完成：新增 1，合并 0，跳过 1");
  expect(await stored("SELECT name, city FROM contacts WHERE user_id = ? ORDER BY name", [userId])).toEqual([
    { name: "Ann Lee", city: null },
    { name: "Bo Chen", city: null },
  ]);
});

test("merging a look-alike fills only what she lacks", async ({ page }) => {
  const userId = await deviceWith(page, [{ name: "Ann Lee", company: "Acme Ltd", role: "Boss", strength: 70 }]);
  await page.getByRole("button", { name: "人脉", exact: true }).click();
  await page.getByRole("button", { name: "导入", exact: true }).click();
  const dialog = page.getByRole("dialog", { name: "导入联系人" });
  await chooseFile(page, dialog, "contacts-3.0.vcf");
  await dialog.getByRole("radiogroup", { name: "全部：" }).getByRole("radio", { name: "合并" }).click();
  await dialog.getByRole("button", { name: "导入 2 位" }).click();
  await expect(page.getByRole("status")).toHaveText("✓ 导入完成：新增 1，合并 1，跳过 0");
  expect(
    await stored("SELECT role, city, email FROM contacts WHERE user_id = ? AND name = 'Ann Lee'", [userId]),
  ).toEqual([{ role: "Boss", city: "Beijing", email: "ann@acme.com" }]);
});

for (const [file, why, names] of [
  ["malformed.vcf", "第 8 行：名片中有一行无法读取（THIS LINE HAS NO COLON），整张名片未导入", ["Good Card"]],
  ["malformed.csv", '第 3 行：引号没有闭合（Ned,"Oh,ned@y.org），此行未导入', ["Mia Ng", "Ola Py"]],
] as const) {
  test(`a faulty part of ${file} is left out naming its line, and the rest is imported`, async ({ page }) => {
    const userId = await newDevice(page);
    await page.getByRole("button", { name: "导入", exact: true }).click();
    const dialog = page.getByRole("dialog", { name: "导入联系人" });
    await chooseFile(page, dialog, file);
    await expect(dialog.getByText("有 1 项未导入：")).toBeVisible();
    await expect(dialog.getByText(why)).toBeVisible();
    await page.screenshot({ path: test.info().outputPath(`import-skipped-${file}.png`) });
    await dialog.getByRole("button", { name: `导入 ${names.length} 位` }).click();
    await expect(page.getByRole("status")).toHaveText(`✓ 导入完成：新增 ${names.length}，合并 0，跳过 0`);
    expect(await stored("SELECT name FROM contacts WHERE user_id = ? ORDER BY name", [userId])).toEqual(
      names.map((name) => ({ name })),
    );
  });
}

test("the selection goes out as vCard, everyone as CSV, and everything as a backup that restores", async ({ page }) => {
  const userId = await deviceWith(page, [
    { name: "Ann Lee", company: "Acme", strength: 70 },
    { name: "Bo Chen", strength: 60 },
  ]);
  await page.getByRole("button", { name: "人脉", exact: true }).click();
  const grid = page.getByRole("grid", { name: "联系人" });
  await grid
    .getByRole("row", { name: /Bo Chen/ })
    .getByRole("checkbox")
    .click();
  await page.getByRole("button", { name: "导出", exact: true }).click();
  const dialog = page.getByRole("dialog", { name: "导出与备份" });
  await expect(dialog.getByRole("radio", { name: "已选联系人（1）" })).toBeChecked();
  await page.screenshot({ path: test.info().outputPath("export.png") });

  const save = async () => {
    const download = page.waitForEvent("download");
    await dialog.getByRole("button", { name: "保存…" }).click();
    const d = await download;
    return { name: d.suggestedFilename(), text: readFileSync(await d.path(), "utf8") };
  };
  const vcard = await save();
  expect(vcard.name).toMatch(/^kithra-contacts-\d{4}-\d{2}-\d{2}\.vcf$/);
  expect(vcard.text).toContain("VERSION:4.0");
  expect(vcard.text).toContain("FN:Bo Chen");
  expect(vcard.text).not.toContain("Ann Lee");
  await expect(page.getByRole("status")).toHaveText("✓ 已导出 1 位联系人");

  await page.getByRole("button", { name: "导出", exact: true }).click();
  await dialog.getByRole("radio", { name: "全部联系人（2）" }).check();
  await dialog.getByRole("radio", { name: "CSV（.csv）" }).check();
  const csv = await save();
  expect(csv.text.split("\r\n").slice(0, 3)).toEqual([
    "Name,Company,Role,Phone,E-mail,City,Birthday,Notes",
    "Ann Lee,Acme,,,,,,",
    "Bo Chen,,,,,,,",
  ]);

  await page.getByRole("button", { name: "导出", exact: true }).click();
  await dialog.getByRole("radio", { name: "完整备份：联系人、分类和提醒（.json）" }).check();
  const backup = await save();
  const parsed = JSON.parse(backup.text) as { contacts: { name: string }[] };
  expect(parsed.contacts.map((c) => c.name).sort()).toEqual(["Ann Lee", "Bo Chen"]);

  // Restoring into the same folder after Bo was renamed here: Bo keeps the newer local name.
  const invoke = await pageChannel(process.env.KITHRA_URL!);
  await invoke("plugin:sql|execute", {
    db: "sqlite:kithra.db",
    query:
      "UPDATE contacts SET name = 'Bo C.', updated_at = '2999-01-01T00:00:00.000Z' WHERE user_id = ? AND name = 'Bo Chen'",
    values: [userId],
  });
  await page.getByRole("button", { name: "导入", exact: true }).click();
  const restore = page.getByRole("dialog", { name: "导入联系人" });
  const chooser = page.waitForEvent("filechooser");
  await restore.getByRole("button", { name: "选择文件…" }).click();
  await (await chooser).setFiles({ name: backup.name, mimeType: "application/json", buffer: Buffer.from(backup.text) });
  await expect(restore.getByText(/的备份：2 位联系人、0 个分类、0 个提醒/)).toBeVisible();
  await restore.getByRole("button", { name: "恢复" }).click();
  await expect(page.getByRole("status")).toHaveText("✓ 备份已恢复：写入 0 位联系人、0 个分类、0 个提醒");
  expect(await stored("SELECT name FROM contacts WHERE user_id = ? ORDER BY name", [userId])).toEqual([
    { name: "Ann Lee" },
    { name: "Bo C." },
  ]);
});
