// Journeys a new user makes in the first minutes: local use at once, the language, the views by
// keyboard, and an account made, left, and its password reset, against the local cloud.
import { readFileSync } from "node:fs";
import { resolve } from "node:path";

import { expect, test, type Page } from "@playwright/test";

import { PASSWORD, signUpHere } from "./account";

test.use({ locale: "zh-CN" });

const CLOUD = process.env.KITHRA_CLOUD_URL ?? "http://127.0.0.1:54321";

async function fresh(page: Page) {
  await page.goto("/");
  // Every test starts as a new user of this page: no stored language, no stored session.
  await page.evaluate(() => localStorage.clear());
  await page.reload();
  await expect(page.getByRole("button", { name: /本地模式/ })).toBeVisible();
}

async function openSignIn(page: Page) {
  await page.getByRole("button", { name: /本地模式/ }).click();
  await page.getByRole("menuitem", { name: "登录 / 注册" }).click();
  await expect(page.getByRole("heading", { name: "登录" })).toBeVisible();
}

async function signUp(page: Page, email: string) {
  await openSignIn(page);
  await signUpHere(page, email);
}

const ANON_KEY = (
  JSON.parse(readFileSync(resolve(import.meta.dirname, "../../cloud/local-defaults.json"), "utf8")) as Record<
    string,
    string
  >
).KITHRA_SUPABASE_ANON_KEY!;

/** The account's contacts as the cloud holds them, read with the account's own sign-in. */
async function cloudContacts(email: string, password: string) {
  const headers = { apikey: ANON_KEY, "content-type": "application/json" };
  const token = (await (
    await fetch(`${CLOUD}/auth/v1/token?grant_type=password`, {
      method: "POST",
      headers,
      body: JSON.stringify({ email, password }),
    })
  ).json()) as { access_token: string; user: { id: string } };
  const rows = (await (
    await fetch(`${CLOUD}/rest/v1/contacts?select=name,user_id`, {
      headers: { ...headers, authorization: `Bearer ${token.access_token}` },
    })
  ).json()) as { name: string; user_id: string }[];
  return { userId: token.user.id, rows };
}

async function mailTo(address: string): Promise<string[]> {
  const all = (await (await fetch(`${CLOUD}/dev/mailbox`)).json()) as { to: string; text: string }[];
  return all.filter((m) => m.to === address).map((m) => m.text);
}

test("a first start opens the workspace in local use, with the empty state and no sign-in screen", async ({ page }) => {
  await fresh(page);
  await expect(page).toHaveTitle("Kithra — Relationship OS");
  expect(await page.evaluate(() => window.__KITHRA_HOST__)).toBe(true);
  await expect(page.getByRole("heading", { name: "还没有联系人" })).toBeVisible();
  await expect(page.getByRole("heading", { name: "登录" })).toHaveCount(0);
  const device = await page.evaluate(() => localStorage.getItem("kithra_device_id"));
  expect(device).toMatch(/^dev-[0-9a-f-]{36}$/);
});

test("choosing English changes every frame text at once and survives a reload", async ({ page }) => {
  await fresh(page);
  await page.getByRole("button", { name: /本地模式/ }).click();
  await page.getByRole("combobox", { name: "语言" }).selectOption("en");
  await expect(page.getByRole("button", { name: "People" })).toBeVisible();
  await expect(page.getByRole("heading", { name: "No contacts yet" })).toBeVisible();
  await page.reload();
  await expect(page.getByRole("button", { name: "Insights" })).toBeVisible();
  // The page declares the language it speaks, for screen readers and glyphs, after the reload too.
  await expect(page.locator("html")).toHaveAttribute("lang", "en");
});

test("Ctrl+1, 2 and 3 switch the views, Ctrl+K and Ctrl+F the palette, Ctrl+N a new contact", async ({ page }) => {
  await fresh(page);
  const current = page.locator('nav [aria-current="page"]');
  await page.keyboard.press("Control+2");
  await expect(current).toHaveText("人脉");
  await expect(page.locator(".caption")).toHaveText("人脉");
  await page.keyboard.press("Control+3");
  await expect(page.locator(".caption")).toHaveText("数据洞察");
  await page.keyboard.press("Control+1");
  await expect(current).toHaveText("图谱");
  await expect(page.locator(".caption")).toHaveCount(0);

  // Ctrl+K toggles the palette, Ctrl+F only opens it, Escape is the palette's own.
  const palette = page.getByRole("dialog", { name: "快速搜索" });
  await page.keyboard.press("Control+K");
  await expect(palette).toBeVisible();
  await page.keyboard.press("Control+F");
  await expect(palette).toBeVisible();
  await page.keyboard.press("Control+K");
  await expect(palette).toHaveCount(0);
  await page.keyboard.press("Control+F");
  await page.keyboard.press("Escape");
  await expect(palette).toHaveCount(0);
  await page.keyboard.press("Control+N");
  await expect(page.getByRole("dialog", { name: "新建联系人" })).toBeVisible();
});

test("signing up through the overlay, signing out, and resetting the password", async ({ page }) => {
  const email = `e2e-${crypto.randomUUID()}@example.test`;
  await fresh(page);
  // A contact kept on this device before there was an account, written through the real bridge
  // once the workspace has opened its store.
  await expect(page.getByText("还没有联系人")).toBeVisible();
  await page.evaluate(async () => {
    const invoke = window.__KITHRA_IPC__!.invoke;
    const device = localStorage.getItem("kithra_device_id");
    const now = new Date().toISOString();
    await invoke("plugin:sql|execute", {
      db: "sqlite:kithra.db",
      query: "INSERT INTO contacts (id,user_id,name,created_at,updated_at,synced) VALUES (?,?,?,?,?,0)",
      values: [crypto.randomUUID(), device, "本机的人", now, now],
    });
  });
  await page.keyboard.press("Control+R");
  await expect(page.getByRole("toolbar", { name: "图谱控制" })).toContainText("共 1 位");
  await signUp(page, email);
  await expect(page.getByRole("heading", { name: "登录" })).toHaveCount(0);
  // Signing in claimed the device's rows for the account and sent them to the cloud.
  await expect
    .poll(async () => {
      const { userId, rows } = await cloudContacts(email, PASSWORD);
      return rows.map((r) => [r.name, r.user_id === userId]);
    })
    .toEqual([["本机的人", true]]);

  await page.getByRole("button", { name: new RegExp(email) }).click();
  await page.getByRole("menuitem", { name: "退出登录", exact: true }).click();
  await expect(page.getByRole("button", { name: /本地模式/ })).toBeVisible();

  await openSignIn(page);
  await page.getByRole("button", { name: "忘记密码？" }).click();
  await page.getByLabel("邮箱").fill(email);
  await page.getByRole("button", { name: "发送验证码" }).click();
  await expect(page.getByText("验证码已发送到你的邮箱。")).toBeVisible();
  const code = /\b(\d{6})\b/.exec((await mailTo(email)).at(-1) ?? "")?.[1];
  expect(code).toMatch(/^\d{6}$/);
  await page.getByLabel("验证码").fill(code!);
  await page.getByLabel("新密码").fill("weak");
  await page.getByRole("button", { name: "重置密码" }).click();
  await expect(page.getByText("密码至少 8 位，需含大写、小写和特殊字符。")).toBeVisible();
  await page.getByLabel("新密码").fill("Another-pass-2!");
  await page.getByRole("button", { name: "重置密码" }).click();
  // Ends on the sign-in screen, signed out, without the workspace opening in between.
  await expect(page.getByText("密码已重置，请用新密码登录。")).toBeVisible();
  await expect(page.getByRole("heading", { name: "登录" })).toBeVisible();
  await expect(page.getByRole("button", { name: /本地模式/ })).toBeAttached();

  await page.getByLabel("密码", { exact: true }).fill("Another-pass-2!");
  await page.getByRole("button", { name: "登录", exact: true }).click();
  await expect(page.getByRole("button", { name: new RegExp(email) })).toBeVisible();

  // A reset refused after its code was taken (the same password again) ends its session and
  // leaves the screen taking the next sign-in.
  await page.getByRole("button", { name: new RegExp(email) }).click();
  await page.getByRole("menuitem", { name: "退出登录", exact: true }).click();
  await openSignIn(page);
  await page.getByRole("button", { name: "忘记密码？" }).click();
  await page.getByLabel("邮箱").fill(email);
  await page.getByRole("button", { name: "发送验证码" }).click();
  await expect(page.getByText("验证码已发送到你的邮箱。")).toBeVisible();
  await page.getByLabel("验证码").fill(/\b(\d{6})\b/.exec((await mailTo(email)).at(-1) ?? "")![1]!);
  await page.getByLabel("新密码").fill("Another-pass-2!");
  await page.getByRole("button", { name: "重置密码" }).click();
  await expect(page.getByText("新密码不能与旧密码相同。请重新获取验证码后再设置。")).toBeVisible();
  await page.getByRole("button", { name: "← 返回登录" }).click();
  await page.getByLabel("密码", { exact: true }).fill("Another-pass-2!");
  await page.getByRole("button", { name: "登录", exact: true }).click();
  await expect(page.getByRole("button", { name: new RegExp(email) })).toBeVisible();
});
