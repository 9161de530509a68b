import { expect, test } from "@playwright/test";

// The page declares the language it speaks: the reader's, here Chinese.
test.use({ locale: "zh-CN" });

test("the page declares itself and carries the host's bridge", async ({ page }) => {
  await page.goto("/");

  await expect(page).toHaveTitle("Kithra — Relationship OS");
  await expect(page.locator("html")).toHaveAttribute("lang", "zh-CN");
  await expect(page.locator('meta[name="description"]')).toHaveAttribute("content", "在电脑上看你的人脉关系图谱");

  expect(await page.evaluate(() => window.__KITHRA_HOST__)).toBe(true);
  expect(await page.evaluate(() => typeof window.__KITHRA_IPC__?.invoke)).toBe("function");
});

test("before any script runs, the static page already shows the styled waiting screen", async ({ browser }) => {
  const context = await browser.newContext({ javaScriptEnabled: false });
  const page = await context.newPage();
  await page.goto("/");

  // The theme is linked from the head, so it applies before the first paint.
  expect(await page.locator("head link[rel=stylesheet]").count()).toBeGreaterThan(0);
  expect(await page.locator("body link[rel=stylesheet]").count()).toBe(0);

  const screen = page.locator(".waiting.app-bg");
  await expect(screen).toHaveCSS("color", "rgb(123, 140, 171)");
  const box = await screen.boundingBox();
  expect(box).toEqual({ x: 0, y: 0, ...page.viewportSize() });
  await expect(screen.locator(".spinner")).toHaveCSS("animation-name", "spin360");

  await context.close();
});
