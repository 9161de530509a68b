// Accounts for the end-to-end tests, made on the sign-in screen as a user makes one.
import { expect, type Page } from "@playwright/test";

export const PASSWORD = "Kithra-e2e-1!";

/** Signs up `email` from the sign-in screen the page shows, and waits for its account badge. */
export async function signUpHere(page: Page, email: string): Promise<void> {
  await page.getByRole("button", { name: "没有账号？注册" }).click();
  await page.getByLabel("邮箱").fill(email);
  await page.getByLabel("密码", { exact: true }).fill(PASSWORD);
  await page.getByRole("checkbox").check();
  await page.getByRole("button", { name: "创建账号" }).click();
  await expect(page.getByRole("button", { name: new RegExp(email) })).toBeVisible();
}
