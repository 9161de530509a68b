// The pages run under a strict content policy, as kithra-serve serves them (the desktop's pages with
// the host's start script) and as the browser edition's static server does: the interface works
// under it, reports no violation while it is used, and a script or a connection that is not the
// app's own is refused.
import { expect, test, type Page } from "@playwright/test";

import { signUpHere } from "./account";
import { deviceWith } from "./network";

test.use({ locale: "zh-CN" });

const CLOUD = "http://127.0.0.1:54321";

interface Violation {
  directive: string;
  blocked: string;
}

/** From the page's first script on, every violation of its policy is kept in the page. */
async function watchViolations(page: Page): Promise<void> {
  await page.addInitScript(() => {
    const seen: { directive: string; blocked: string }[] = [];
    Object.assign(window, { __violations: seen });
    document.addEventListener("securitypolicyviolation", (e) =>
      seen.push({ directive: e.effectiveDirective, blocked: e.blockedURI }),
    );
  });
}

const violations = (page: Page) =>
  page.evaluate(() => (window as unknown as { __violations: Violation[] }).__violations);

const pages = [
  {
    name: "the desktop's pages (kithra-serve)",
    url: () => process.env.KITHRA_URL!,
    // The host's start script is inline: the policy lets it in by a nonce of that answer's own.
    scriptSrc: /^script-src 'self' 'nonce-[0-9a-f]{32}'$/,
    ready: (page: Page) => expect(page.getByRole("heading", { name: "还没有联系人" })).toBeVisible(),
  },
  {
    name: "the browser edition",
    url: () => process.env.KITHRA_WEB_URL!,
    scriptSrc: /^script-src 'self'$/,
    ready: (page: Page) => expect(page.getByRole("heading", { name: "登录" })).toBeVisible(),
  },
];

for (const p of pages) {
  test(`${p.name}: served with the policy, working under it, refusing an injected script and an outside connection`, async ({
    page,
  }) => {
    await watchViolations(page);
    const response = await page.goto(p.url());
    const header = response!.headers()["content-security-policy"]!;
    const directives = Object.fromEntries(header.split("; ").map((d) => [d.split(" ")[0], d]));
    expect(directives).toMatchObject({
      "default-src": "default-src 'none'",
      "worker-src": "worker-src 'self'",
      "connect-src": `connect-src 'self' kithra-ipc: ${CLOUD} ${CLOUD.replace("http:", "ws:")}`,
      "object-src": "object-src 'none'",
      "base-uri": "base-uri 'none'",
      "frame-ancestors": "frame-ancestors 'none'",
    });
    expect(directives["script-src"]).toMatch(p.scriptSrc);
    // The page itself carries the same policy, for web hosts that send no header.
    const meta = await page.locator('meta[http-equiv="Content-Security-Policy"]').getAttribute("content");
    expect(`${meta}; frame-ancestors 'none'`).toBe(header.replace(/ 'nonce-[0-9a-f]+'/, ""));

    await p.ready(page);
    expect(await violations(page)).toEqual([]);

    const ran = await page.evaluate(() => {
      const script = document.createElement("script");
      script.textContent = "window.__injected = true;";
      document.head.append(script);
      return "__injected" in window;
    });
    expect(ran).toBe(false);
    const sent = await page.evaluate(() =>
      fetch("https://collector.example/track", { method: "POST", body: "contacts" }).then(
        () => "sent",
        () => "refused",
      ),
    );
    expect(sent).toBe("refused");
    // Each is reported once by each policy that refused it: the header's and the page's own.
    const refused = async () =>
      [...new Set((await violations(page)).map((v) => JSON.stringify(v)))].map((v) => JSON.parse(v) as Violation);
    await expect.poll(refused).toEqual([
      { directive: "script-src-elem", blocked: "inline" },
      { directive: "connect-src", blocked: "https://collector.example/track" },
    ]);
  });

  test(`${p.name}: no other page may frame them`, async ({ page }) => {
    await page.setContent(`<iframe src="${p.url()}"></iframe>`);
    const frame = page.frames()[1]!;
    await expect.poll(() => frame.url()).toBe("chrome-error://chromewebdata/");
  });
}

// A user's round through the desktop's pages with a network stored: the graph, the people list, a
// contact's panel and the quick search, with no violation on the way.
test("a round through the desktop's pages meets no violation", async ({ page }) => {
  await watchViolations(page);
  const tag = { id: crypto.randomUUID(), name: "同事", color: "#4aa3df", sort: 1 };
  await deviceWith(
    page,
    [
      { name: "Ann", strength: 80, company: "远山科技", category_id: tag.id },
      { name: "Bo", strength: 40 },
    ],
    [tag],
  );
  await page.getByRole("button", { name: "人脉", exact: true }).click();
  const grid = page.getByRole("grid", { name: "联系人" });
  await grid.getByRole("row", { name: /Ann/ }).getByText("Ann", { exact: true }).click();
  await expect(page.getByRole("complementary", { name: "联系人详情" })).toBeVisible();
  await page.keyboard.press("Control+k");
  await expect(page.getByRole("dialog", { name: "快速搜索" })).toBeVisible();
  expect(await violations(page)).toEqual([]);
});

// Signing up in the browser edition talks to the cloud's API and opens its realtime socket.
test("signing up in the browser edition meets no violation", async ({ page }) => {
  await watchViolations(page);
  const socket = page.waitForEvent("websocket", (ws) =>
    ws.url().startsWith(`${CLOUD.replace("http:", "ws:")}/realtime/`),
  );
  await page.goto(process.env.KITHRA_WEB_URL!);
  await signUpHere(page, `e2e-policy-${crypto.randomUUID()}@example.test`);
  await socket;
  await expect(page.getByRole("heading", { name: "还没有联系人" })).toBeVisible();
  expect(await violations(page)).toEqual([]);
});
