// The workspace with a keyboard: every control is reached by Tab and shows where focus is, dialogs
// hold focus and give it back, and the map can be walked with the arrow keys. (Axe walks every
// screen with the cut-text check.)
import { expect, test, type Page } from "@playwright/test";

import { deviceIn, NETWORK, reload, SCREENS, show } from "./screens";

test.use({ viewport: { width: 1280, height: 820 }, locale: "zh-CN" });
test.describe.configure({ timeout: 600_000 });

/** What has focus: where it is, whether it shows a ring, and whether it lies inside `within`. */
function focusNow(within: string | null) {
  const el = document.activeElement as HTMLElement | null;
  if (!el || el === document.body) return { name: "body", shown: false, ringed: false, inside: false };
  // Each control met gets a number of its own, so that alike controls (a tag button in every row)
  // are told apart and the round ends only where it began.
  const w = window as { stops?: number };
  el.dataset.stop ??= String((w.stops = (w.stops ?? 0) + 1));
  const style = getComputedStyle(el);
  const ringed = (style.outlineStyle !== "none" && parseFloat(style.outlineWidth) >= 1) || style.boxShadow !== "none";
  const rect = el.getBoundingClientRect();
  const name = `#${el.dataset.stop} ${el.tagName.toLowerCase()}.${el.className || ""} "${(el.getAttribute("aria-label") ?? el.textContent ?? "").slice(0, 30)}"`;
  return { name, shown: rect.width > 0 && rect.height > 0, ringed, inside: within ? !!el.closest(within) : true };
}

/** Presses Tab until focus comes round to where it started; answers each stop on the way. */
async function tabRound(page: Page, within: string | null, most = 80) {
  const stops: ReturnType<typeof focusNow>[] = [];
  for (let i = 0; i < most; i++) {
    await page.keyboard.press("Tab");
    const now = await page.evaluate(focusNow, within);
    if (stops.length > 0 && now.name === stops[0]!.name) return stops;
    stops.push(now);
  }
  return stops;
}

test("every control on the main views is reached by Tab and shows a ring", async ({ page }) => {
  await deviceIn(page, "en");
  const bad: string[] = [];
  for (const name of ["graph", "people", "insights", "contact panel"]) {
    await show(
      page,
      SCREENS.find((s) => s.name === name)!,
    );
    const stops = await tabRound(page, null);
    expect(stops.length, name).toBeGreaterThan(5);
    for (const s of stops) if (s.name !== "body" && (!s.shown || !s.ringed)) bad.push(`${name}: ${s.name}`);
  }
  expect(bad).toEqual([]);
});

// Each dialog, the control that opens it, and how it is reached from a fresh graph view.
const DIALOGS: { name: string; opener: string; before?: (page: Page) => Promise<void> }[] = [
  { name: "new contact", opener: ".new-contact" },
  { name: "quick search", opener: ".tool-search" },
  { name: "tag manager", opener: ".tools .tool >> nth=2" },
  { name: "sync settings", opener: ".tools .tool >> nth=3" },
  { name: "import", opener: ".people-tool >> nth=0", before: (p) => p.locator(".nav-button").nth(1).click() },
  { name: "export", opener: ".people-tool >> nth=1", before: (p) => p.locator(".nav-button").nth(1).click() },
  {
    name: "merge",
    opener: ".dupes-merge",
    before: async (p) => {
      await p.locator(".nav-button").nth(1).click();
      await p.locator(".people-dupes-open").click();
    },
  },
  {
    name: "assistant",
    opener: ".panel-compose",
    before: async (p) => {
      await p.locator(".nav-button").nth(1).click();
      await p.locator(".people-row").first().click();
    },
  },
];

test("dialogs keep Tab inside, show a ring on every stop, close on Escape and give focus back", async ({ page }) => {
  await deviceIn(page, "en");
  const bad: string[] = [];
  for (const d of DIALOGS) {
    await reload(page);
    await d.before?.(page);
    const opener = page.locator(d.opener).first();
    await opener.focus();
    await page.keyboard.press("Enter");
    const dialog = page.getByRole("dialog");
    await expect(dialog).toBeVisible();
    expect(await page.evaluate(focusNow, "[role=dialog]"), d.name).toMatchObject({ inside: true });
    const stops = await tabRound(page, "[role=dialog]", 40);
    expect(stops.length, d.name).toBeGreaterThan(0);
    for (const s of stops) {
      if (!s.inside) bad.push(`${d.name}: Tab left the dialog for ${s.name}`);
      else if (!s.shown || !s.ringed) bad.push(`${d.name}: no ring on ${s.name}`);
    }
    await page.keyboard.press("Escape");
    await expect(dialog).toHaveCount(0);
    await expect(opener, d.name).toBeFocused();
  }
  expect(bad).toEqual([]);
});

test("the map is walked with the arrow keys, read as a list, and Enter opens the contact", async ({ page }) => {
  await deviceIn(page, "en");
  const list = page.getByRole("listbox", { name: "Relationship map" });
  await list.focus();
  const byStrength = [...NETWORK].sort((a, b) => b.strength - a.strength);
  const active = () =>
    list.evaluate((el) => document.getElementById(el.getAttribute("aria-activedescendant") ?? "")?.textContent);
  await expect.poll(active).toBe(`${byStrength[0]!.name} · ${byStrength[0]!.company}`);
  await page.keyboard.press("ArrowRight");
  await page.keyboard.press("ArrowRight");
  await expect.poll(active).toBe(`${byStrength[2]!.name} · ${byStrength[2]!.company}`);
  await page.keyboard.press("ArrowLeft");
  await expect.poll(active).toBe(`${byStrength[1]!.name} · ${byStrength[1]!.company}`);
  await page.keyboard.press("End");
  await expect.poll(active).toContain(byStrength[byStrength.length - 1]!.name);
  await expect(list.getByRole("option")).toHaveCount(NETWORK.length);
  await page.keyboard.press("Home");
  await page.keyboard.press("Enter");
  await expect(page.locator(".contact-panel .panel-name")).toHaveValue(byStrength[0]!.name);
});
