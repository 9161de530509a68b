// A user finds the same person twice in the people list and merges the two: both side by side,
// a value picked per field, and one contact left that holds both histories.
import { expect, test } from "@playwright/test";

import { pageChannel } from "../tests/integration/serveBridge";
import { newDevice, stored } from "./network";

test.use({ locale: "zh-CN" });

const DB = "sqlite:kithra.db";
const OLD = "2026-01-05T09:00:00.000Z";
const NEW = "2026-03-05T09:00:00.000Z";

/** Two records of one person, through the SQL bridge: the first added earlier, the second newer. */
async function seedTwins(userId: string) {
  const invoke = await pageChannel(process.env.KITHRA_URL!);
  await invoke("plugin:sql|load", { db: DB });
  await invoke("plugin:sql|execute", {
    db: DB,
    query:
      "INSERT INTO rel_categories (id,user_id,name,color,sort,preset_key,created_at,updated_at,synced) VALUES ('tag-a',?,'朋友','#4aa3df',0,'',?,?,0)",
    values: [userId, OLD, OLD],
  });
  const insert =
    "INSERT INTO contacts (id,user_id,name,company,email,phone,city,strength,interaction_count,last_contact_at,category_id,created_at,updated_at,synced) " +
    "VALUES (?,?,?,?,?,?,?,50,?,?,?,?,?,0)";
  await invoke("plugin:sql|execute", {
    db: DB,
    query: insert,
    values: ["c-first", userId, "Ana Li", "Acme", "ana@example.com", null, "Lyon", 3, OLD, "tag-a", OLD, OLD],
  });
  await invoke("plugin:sql|execute", {
    db: DB,
    query: insert,
    values: [
      "c-second",
      userId,
      "Ana Li",
      "Acme Inc",
      "ANA@example.com",
      "+33 6 12 34 56 78",
      null,
      4,
      NEW,
      null,
      NEW,
      NEW,
    ],
  });
  await invoke("plugin:sql|execute", {
    db: DB,
    query:
      "INSERT INTO reminders (contact_id,user_id,frequency_days,enabled,updated_at,synced) VALUES ('c-second',?,14,1,?,0)",
    values: [userId, NEW],
  });
}

test("two records of one person are listed as possible duplicates and merged into one, field by field", async ({
  page,
}) => {
  const userId = await newDevice(page);
  await seedTwins(userId);
  await page.reload();
  await page.getByRole("button", { name: "人脉", exact: true }).click();

  await page.getByRole("button", { name: "可能重复（1）" }).click();
  const list = page.getByRole("region", { name: "可能重复的联系人" });
  await expect(list.getByRole("listitem")).toHaveCount(1);
  await expect(list.getByText("邮箱相同")).toBeVisible();
  await list.getByRole("button", { name: "合并…" }).click();

  const dialog = page.getByRole("dialog", { name: "合并联系人" });
  // The contact added first is kept; per field the newer non-empty value is picked.
  await expect(dialog.getByRole("radio", { name: "保留这位" }).first()).toBeChecked();
  const company = dialog.getByRole("radiogroup", { name: "公司" });
  await expect(company.getByRole("radio", { name: "公司: Acme Inc" })).toHaveAttribute("aria-checked", "true");
  await expect(dialog.getByRole("radio", { name: "电话: +33 6 12 34 56 78" })).toHaveAttribute("aria-checked", "true");
  await expect(dialog.getByRole("radio", { name: "城市: Lyon" })).toHaveAttribute("aria-checked", "true");
  // The user keeps the first company after all.
  await company.getByRole("radio", { name: "公司: Acme", exact: true }).click();
  await expect(company.getByRole("radio", { name: "公司: Acme", exact: true })).toHaveAttribute("aria-checked", "true");
  await dialog.getByRole("button", { name: "合并", exact: true }).click();

  await expect(dialog).toHaveCount(0);
  await expect(page.getByRole("status")).toHaveText("✓ 已合并到「Ana Li」");
  await expect(page.getByRole("grid", { name: "联系人" }).getByRole("row", { name: /Ana Li/ })).toHaveCount(1);
  await expect(page.getByRole("button", { name: /可能重复/ })).toHaveCount(0);

  expect(
    await stored(
      "SELECT id, company, email, phone, city, interaction_count, last_contact_at, category_id, deleted_at IS NOT NULL AS gone, synced FROM contacts WHERE user_id = ? ORDER BY id",
      [userId],
    ),
  ).toEqual([
    {
      id: "c-first",
      company: "Acme",
      email: "ANA@example.com",
      phone: "+33 6 12 34 56 78",
      city: "Lyon",
      interaction_count: 7,
      last_contact_at: NEW,
      category_id: "tag-a",
      gone: 0,
      synced: 0,
    },
    // Soft-deleted and waiting to sync, so the merge reaches the other devices.
    {
      id: "c-second",
      company: "Acme Inc",
      email: "ANA@example.com",
      phone: "+33 6 12 34 56 78",
      city: null,
      interaction_count: 4,
      last_contact_at: NEW,
      category_id: null,
      gone: 1,
      synced: 0,
    },
  ]);
  expect(
    await stored("SELECT contact_id, frequency_days, enabled FROM reminders WHERE user_id = ? ORDER BY contact_id", [
      userId,
    ]),
  ).toEqual([
    { contact_id: "c-first", frequency_days: 14, enabled: 1 },
    { contact_id: "c-second", frequency_days: 14, enabled: 0 },
  ]);
});
