// Every view and dialog of the workspace, reached as a person reaches it: by the controls on
// screen, found by their place rather than their words so that the walk works in any language.
import { expect, type Page } from "@playwright/test";

import { deviceWith, type SeedContact, type SeedTag } from "./network";

export interface Screen {
  name: string;
  /** Brings the screen up from a freshly loaded graph view. */
  open: (page: Page) => Promise<void>;
  /** What must be showing once it is up, so a screen that failed to come is never passed. */
  shows: string;
}

// Short names in several scripts, and two alike so the duplicates and the merge have a pair.
export const NETWORK: SeedContact[] = [
  { name: "林晓", company: "字节跳动", role: "产品经理", industry: "互联网", city: "北京", strength: 85 },
  { name: "José Álvarez", company: "Telefónica", role: "Ingeniero", city: "Madrid", strength: 70 },
  { name: "佐藤 花子", company: "ソニー", role: "デザイナー", city: "東京", strength: 40, category_id: "alumni" },
  { name: "Anna Schmidt", company: "Siemens", role: "Engineer", city: "München", strength: 20 },
  { name: "Anna Schmidt", company: "Siemens", strength: 30 },
  { name: "Иван Петров", company: "Яндекс", role: "Аналитик", city: "Москва", strength: 60, interaction_count: 3 },
];

/** A device holding the network, showing the workspace in `lang`. */
export async function deviceIn(page: Page, lang: string): Promise<void> {
  // Tag ids are unique across the store, which every device of the run shares.
  const tag: SeedTag = { id: `alumni-${crypto.randomUUID()}`, name: "Alumni 校友", color: "#4aa3df", sort: 1 };
  const people = NETWORK.map((c) => (c.category_id ? { ...c, category_id: tag.id } : c));
  await deviceWith(page, people, [tag]);
  await page.evaluate((l) => localStorage.setItem("kithra_lang", l), lang);
  await reload(page);
}

/** The workspace loaded afresh: the graph, nothing open. */
export async function reload(page: Page): Promise<void> {
  await page.reload();
  await expect(page.locator(".graph-bar")).toBeVisible();
}

const tool = (page: Page, n: number) => page.locator(".tools .tool").nth(n);
const nav = (page: Page, n: number) => page.locator(".nav-button").nth(n);

async function people(page: Page) {
  await nav(page, 1).click();
  await expect(page.locator(".people-row").first()).toBeVisible();
}

async function panel(page: Page) {
  await people(page);
  await page.locator(".people-row").first().click();
  await expect(page.locator(".contact-panel")).toBeVisible();
}

async function signIn(page: Page) {
  await page.locator(".account-badge").click();
  await page.locator(".account-signin").click();
  await expect(page.locator(".signin-overlay")).toBeVisible();
}

async function duplicates(page: Page) {
  await people(page);
  await page.locator(".people-dupes-open").click();
}

export const SCREENS: Screen[] = [
  { name: "graph", open: async () => {}, shows: ".graph-bar" },
  {
    name: "graph depth menu",
    open: async (page) => {
      await page.locator(".graph-bar .graph-menu-anchor .graph-btn").first().click();
    },
    shows: ".graph-menu",
  },
  { name: "graph search", open: (page) => page.locator(".graph-search input").fill("an"), shows: ".graph-results" },
  { name: "people", open: people, shows: "[role=grid]" },
  {
    name: "people selected",
    open: async (page) => {
      await people(page);
      await page.locator("[role=grid] [role=checkbox]").first().click();
    },
    shows: ".selection-bar",
  },
  { name: "duplicates", open: duplicates, shows: ".dupes" },
  { name: "insights", open: (page) => nav(page, 2).click(), shows: ".stat-value" },
  { name: "contact panel", open: panel, shows: ".contact-panel" },
  {
    name: "assistant",
    open: async (page) => {
      await panel(page);
      await page.locator(".panel-compose").click();
    },
    shows: ".assistant-dialog",
  },
  {
    name: "summary",
    open: async (page) => {
      await panel(page);
      await page.locator(".panel-summary-ask").click();
    },
    shows: ".panel-summary-text",
  },
  { name: "tag manager", open: (page) => tool(page, 2).click(), shows: "[role=dialog]" },
  { name: "sync settings", open: (page) => tool(page, 3).click(), shows: "[role=dialog]" },
  { name: "new contact", open: (page) => page.locator(".new-contact").click(), shows: "[role=dialog]" },
  {
    name: "quick search",
    open: async (page) => {
      await page.locator(".tool-search").click();
      await page.locator(".palette input").fill("a");
    },
    shows: "[role=option]",
  },
  { name: "account menu", open: (page) => page.locator(".account-badge").click(), shows: "[role=menu]" },
  { name: "sign in", open: signIn, shows: ".login-card" },
  {
    name: "sign up",
    open: async (page) => {
      await signIn(page);
      await page.locator(".login-link:not(.login-back)").click();
    },
    shows: ".login-card",
  },
  {
    name: "password reset",
    open: async (page) => {
      await signIn(page);
      await page.locator(".login-forgot").click();
    },
    shows: ".login-card",
  },
  {
    name: "merge",
    open: async (page) => {
      await duplicates(page);
      await page.locator(".dupes-merge").first().click();
    },
    shows: "[role=dialog]",
  },
  {
    name: "import",
    open: async (page) => {
      await people(page);
      await page.locator(".people-tool").nth(0).click();
    },
    shows: "[role=dialog]",
  },
  {
    name: "export",
    open: async (page) => {
      await people(page);
      await page.locator(".people-tool").nth(1).click();
    },
    shows: "[role=dialog]",
  },
];

/** Whatever a screen leaves open: a workspace showing none of it is as good as a fresh one. */
const LEFT_OPEN =
  "[role=dialog], [role=menu], .contact-panel, .signin-overlay, .selection-bar, .graph-results, .graph-menu";

/**
 * Back to the graph with nothing open, as a person gets there: Escape, then the graph in the
 * sidebar. Only where that leaves something open is the page loaded afresh, which costs seconds.
 */
async function home(page: Page): Promise<void> {
  for (let i = 0; i < 3; i++) await page.keyboard.press("Escape");
  await nav(page, 0).click();
  await page.locator(".graph-search input").fill("");
  const clean = await page.evaluate((open) => document.querySelector(open) === null, LEFT_OPEN);
  if (clean) await expect(page.locator(".graph-bar")).toBeVisible();
  else await reload(page);
}

/** Brings `screen` up on a workspace with nothing open and waits until it shows. */
export async function show(page: Page, screen: Screen): Promise<void> {
  await home(page);
  await screen.open(page);
  await expect(page.locator(screen.shows).first()).toBeVisible();
  // Entrances are short fades; what is measured and pictured is the screen at rest.
  await page.evaluate(() =>
    Promise.all(
      document
        .getAnimations()
        .filter((a) => a.effect?.getTiming().iterations !== Infinity)
        .map((a) => a.finished.catch(() => {})),
    ),
  );
}
