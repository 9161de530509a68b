// A network of contacts and tags put into the local store of the running kithra-serve, for one
// device, through the same SQL bridge the interface uses: what a user who has used Kithra for a
// while finds at the next start.
import { expect, type Page } from "@playwright/test";

import { pageChannel } from "../tests/integration/serveBridge";

export interface SeedContact {
  name: string;
  strength: number;
  role?: string;
  company?: string;
  industry?: string;
  city?: string;
  category_id?: string;
  interaction_count?: number;
}

export interface SeedTag {
  id: string;
  name: string;
  color: string;
  sort: number;
}

const DB = "sqlite:kithra.db";

/** A new device: no stored language or id, the local store ready and empty. Answers its user id. */
export async function newDevice(page: Page): Promise<string> {
  await page.goto("/");
  await page.evaluate(() => localStorage.clear());
  await page.reload();
  await expect(page.getByRole("heading", { name: "还没有联系人" })).toBeVisible();
  return (await page.evaluate(() => localStorage.getItem("kithra_device_id")))!;
}

/** A device with a network already stored, loaded as the next start would. */
export async function deviceWith(page: Page, contacts: SeedContact[], tags: SeedTag[] = []): Promise<string> {
  const userId = await newDevice(page);
  await seedNetwork(userId, contacts, tags);
  await page.reload();
  // Loaded: the graph shows its controls.
  await expect(page.getByRole("toolbar", { name: "图谱控制" })).toBeVisible();
  return userId;
}

/** Rows of the local store, as stored. */
export async function stored<Row>(query: string, values: unknown[]): Promise<Row[]> {
  const invoke = await pageChannel(process.env.KITHRA_URL!);
  await invoke("plugin:sql|load", { db: DB });
  return (await invoke("plugin:sql|select", { db: DB, query, values })) as Row[];
}
const CONTACT_FIELDS = ["name", "role", "company", "industry", "city", "category_id", "interaction_count"] as const;
// Rows per statement, well under SQLite's limit on bound values.
const BATCH = 500;

export async function seedNetwork(userId: string, contacts: SeedContact[], tags: SeedTag[] = []): Promise<void> {
  const invoke = await pageChannel(process.env.KITHRA_URL!);
  await invoke("plugin:sql|load", { db: DB });
  const now = new Date().toISOString();
  for (const t of tags) {
    await invoke("plugin:sql|execute", {
      db: DB,
      query:
        "INSERT INTO rel_categories (id,user_id,name,color,sort,preset_key,created_at,updated_at,synced) VALUES (?,?,?,?,?,'',?,?,0)",
      values: [t.id, userId, t.name, t.color, t.sort, now, now],
    });
  }
  const columns = ["id", "user_id", ...CONTACT_FIELDS, "strength", "created_at", "updated_at"];
  for (let at = 0; at < contacts.length; at += BATCH) {
    const batch = contacts.slice(at, at + BATCH);
    const values = batch.flatMap((c) => [
      crypto.randomUUID(),
      userId,
      ...CONTACT_FIELDS.map((f) => c[f] ?? (f === "interaction_count" ? 0 : null)),
      c.strength,
      now,
      now,
    ]);
    const row = `(${columns.map(() => "?").join(",")})`;
    await invoke("plugin:sql|execute", {
      db: DB,
      query: `INSERT INTO contacts (${columns.join(",")}) VALUES ${batch.map(() => row).join(",")}`,
      values,
    });
  }
}
