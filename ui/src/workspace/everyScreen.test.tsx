// Every view and dialog of the workspace, drawn in each of the ten languages: no text on it may
// come from anywhere but that language's catalogue, the user's own data or the few names every
// language keeps (the brand, each language's name for itself).
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, expect, test } from "vitest";

import type { DataSource } from "../data/dataSource";
import { newContactRecord, type Category, type Dataset } from "../data/records";
import { LANGS, setLang, type Lang } from "../i18n";
import { piecesOf, strayChecker } from "../i18n/strayText";
import { PHRASES } from "../../../cloud/functions/ai-assist/phrases/index.ts";
import { ACTIONS } from "./actions/actionList";
import { currentPlatform, withCommandKey } from "./actions/keyHints";
import { memorySource } from "./memorySource";
import { WorkspaceStore } from "./store";
import { Workspace } from "./Workspace";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const DAY = 86_400_000;
const ago = (days: number) => new Date(Date.now() - days * DAY).toISOString();

const TAGS: Category[] = [
  { name: "", preset_key: "core", id: "t1", color: "#e0504f", sort: 1 },
  { name: "Alumni 校友", preset_key: "", id: "t2", color: "#4aa3df", sort: 2 },
].map((t) => ({ ...t, user_id: "dev", created_at: "", updated_at: "", deleted_at: null }));

// Names, companies and cities in several scripts, as a user's network has them; two people alike
// so the duplicates and the merge dialog have something to show.
const PEOPLE = [
  { name: "林晓", company: "字节跳动", role: "产品经理", industry: "互联网", city: "北京", strength: 85, days: 120 },
  { name: "José Álvarez", company: "Telefónica", role: "Ingeniero", industry: "Telecom", city: "Madrid", strength: 70 },
  { name: "佐藤 花子", company: "ソニー", role: "デザイナー", industry: "電機", city: "東京", strength: 40, days: 3 },
  {
    name: "Anna Schmidt",
    company: "Siemens",
    role: "Engineer",
    industry: "Maschinenbau",
    city: "München",
    strength: 20,
  },
  { name: "Anna Schmidt", company: "Siemens", role: "", industry: "", city: "", strength: 30, days: 400 },
  { name: "Иван Петров", company: "Яндекс", role: "Аналитик", industry: "IT", city: "Москва", strength: 60, days: 30 },
];

function dataset(): Dataset {
  const contacts = PEOPLE.map(({ days, ...p }, i) =>
    newContactRecord({
      id: `c${i}`,
      user_id: "dev",
      ...p,
      phone: "+86 138 0000 0000",
      email: `p${i}@example.com`,
      notes: "Met at the 2024 expo · 展会认识",
      birthday: i === 0 ? "1990-03-14" : null,
      last_contact_at: days === undefined ? null : ago(days),
      interaction_count: i,
      category_id: i % 2 === 0 ? "t1" : "t2",
    }),
  );
  return { contacts, categories: TAGS, reminders: { c0: { frequency_days: 30, enabled: 1 } } };
}

/** Every text the user's data brings to the screen, and the names no language translates. */
function knownTexts(data: Dataset): string[] {
  const fields = data.contacts.flatMap((c) => [c.name, c.company, c.role, c.industry, c.city, c.phone, c.email]);
  const names = data.contacts.flatMap((c) => (c.name ?? "").split(" "));
  return [
    ...fields.filter((f): f is string => !!f),
    ...names,
    ...data.contacts.map((c) => c.notes ?? ""),
    ...names.map((n) => n.charAt(0)),
    ...data.categories.map((t) => t.name ?? ""),
    // The brand mark, key caps and shortcut hints (the page runs as on Linux: no "⌘" anywhere),
    // and the account badge's stand-in initial before there is an e-mail.
    "K",
    ...ACTIONS.flatMap((a) => (a.key ? [withCommandKey(a.key, currentPlatform())] : [])),
    "ESC",
    "U",
    "Kithra",
    "kithra.db",
    // The cloud's own words for a change it refused.
    "value too long",
    ...LANGS.map((l) => l.name),
  ];
}

/** Every text node and every text attribute a person or a screen reader meets, with where it is. */
function screenTexts(root: ParentNode): string[] {
  const texts: string[] = [];
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const parent = node.parentElement;
    if (parent?.closest("style, script")) continue;
    if (node.textContent?.trim()) texts.push(node.textContent);
  }
  for (const el of root.querySelectorAll("*")) {
    for (const name of ["aria-label", "title", "placeholder", "alt", "aria-valuetext", "aria-description"]) {
      const value = el.getAttribute(name);
      if (value?.trim()) texts.push(value);
    }
  }
  return texts;
}

interface Screen {
  name: string;
  /** Brings the screen up from the graph view with nothing open. */
  open: (store: WorkspaceStore) => void | Promise<void>;
  /** What must be on it, so a screen that failed to come up is not passed as clean. */
  shows: string;
}

const first = (store: WorkspaceStore) => store.getState().contacts.find((c) => c.id === "c0")!;

/** Types into a field as a person would: React hears the input event. */
function type(selector: string, text: string): void {
  const field = document.querySelector<HTMLInputElement>(selector)!;
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(field, text);
  field.dispatchEvent(new Event("input", { bubbles: true }));
}

const click = (selector: string) => document.querySelector<HTMLElement>(selector)!.click();

/** A store method's promise, or a button's answer, settled. */
const settled = () => new Promise((resolve) => setTimeout(resolve, 0));

const SCREENS: Screen[] = [
  { name: "graph", open: () => {}, shows: "canvas" },
  { name: "graph search", open: () => type(".graph-search input", "an"), shows: ".graph-results" },
  { name: "people", open: (s) => s.setView("contacts"), shows: "[role=grid]" },
  {
    name: "people, all selected",
    open: async (s) => {
      s.setView("contacts");
      await settled();
      click("[role=grid] [role=checkbox]");
    },
    shows: ".selection-bar",
  },
  { name: "insights", open: (s) => s.setView("insights"), shows: ".stat-value" },
  { name: "contact panel", open: (s) => s.select(first(s)), shows: "aside" },
  {
    name: "assistant",
    open: async (s) => {
      s.select(first(s));
      await settled();
      click(".panel-compose");
      await settled();
    },
    shows: "[role=dialog]",
  },
  {
    name: "summary asked",
    open: async (s) => {
      s.select(first(s));
      await settled();
      click(".panel-summary-ask");
      await settled();
    },
    shows: ".panel-summary-text",
  },
  { name: "toast", open: (s) => s.logContact("c0"), shows: "[role=status]" },
  { name: "tag manager", open: (s) => s.open("tagManager"), shows: "[role=dialog]" },
  { name: "sync settings", open: (s) => s.openSyncSettings(), shows: "[role=dialog]" },
  { name: "new contact", open: (s) => s.open("newContact"), shows: "[role=dialog]" },
  { name: "quick search", open: (s) => s.open("palette"), shows: "[role=listbox]" },
  {
    name: "quick search, typed",
    open: async (s) => {
      s.open("palette");
      await settled();
      type(".palette input", "a");
    },
    shows: "[role=option]",
  },
  { name: "account menu", open: (s) => s.open("accountMenu"), shows: "[role=menu]" },
  { name: "sign in", open: (s) => s.open("signIn"), shows: ".signin-overlay" },
  {
    name: "sign up",
    open: async (s) => {
      s.open("signIn");
      await settled();
      click(".login-link:not(.login-back)");
    },
    shows: ".signin-overlay",
  },
  {
    name: "password reset",
    open: async (s) => {
      s.open("signIn");
      await settled();
      click(".login-forgot");
    },
    shows: ".signin-overlay",
  },
  { name: "merge", open: (s) => s.openMerge("c3", "c4"), shows: "[role=dialog]" },
  { name: "import", open: (s) => s.openTransfer({ kind: "import" }), shows: "[role=dialog]" },
  { name: "export", open: (s) => s.openTransfer({ kind: "export", ids: null }), shows: "[role=dialog]" },
];

let root: Root | null = null;
afterEach(() => {
  act(() => root?.unmount());
  root = null;
  document.body.innerHTML = "";
  setLang("zh");
});

/** The workspace over `data`, loaded; `sealed` as an account another device sealed, `pending` still loading. */
async function shown(data: Dataset, as: "loaded" | "sealed" | "pending" = "loaded"): Promise<WorkspaceStore> {
  const { ds, state } = memorySource(data);
  state.sealed = as === "sealed";
  // Everything the import and export dialogs and the sync settings can show.
  Object.assign(ds, {
    createContacts: async () => {},
    mergeContacts: async () => {},
    allRows: async () => ({ ...data, reminders: [] }),
    restoreRows: async () => ({ contacts: 0, categories: 0, reminders: 0 }),
    getE2EE: () => ({ enabled: true, unlocked: true, changedWithoutPassphrase: true }),
    refusedChanges: async () => [
      { table: "contacts", key: "c1", label: "José Álvarez", reason: "value too long", refused_at: ago(1) },
    ],
  } satisfies Partial<DataSource>);
  const store = new WorkspaceStore(
    {
      createDataSource: () => (as === "pending" ? new Promise<DataSource>(() => {}) : Promise.resolve(ds)),
      isDesktopHost: () => true,
      fallbackReason: () => null,
      deviceId: "dev",
      signOut: () => {},
      ask: async () => ({ ok: false, reason: "unauth" }),
    },
    null,
  );
  const container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  await act(async () => root!.render(<Workspace session={null} deviceId="dev" store={store} />));
  await act(async () => {
    if (as === "pending") void store.start();
    else await store.start();
  });
  return store;
}

test.each(LANGS.map((l) => l.code))("every view and dialog speaks only %s", async (lang: Lang) => {
  expect(currentPlatform()).toMatch(/Linux/);
  setLang(lang);
  const data = dataset();
  // The assistant's own answers are written from its phrases in the reader's language.
  const stray = strayChecker(lang, [...knownTexts(data), ...piecesOf(Object.values(PHRASES[lang]))]);
  const found: string[] = [];
  const look = (screen: string) => {
    for (const text of new Set(screenTexts(document.body))) {
      // A Mac's command key, shown on Linux, is as foreign as a word of another language.
      const left = [stray(text), text.includes("⌘") ? "⌘" : ""].join(" ").trim();
      if (left) found.push(`${screen}: ${JSON.stringify(text)} (${left})`);
    }
  };

  // The states before any view: loading, an empty network, an account sealed elsewhere.
  for (const [name, as, shows] of [
    ["loading", "pending", ".main-loading"],
    ["empty", "loaded", ".empty-title"],
    ["sealed", "sealed", ".sealed-text"],
  ] as const) {
    await shown({ contacts: [], categories: [], reminders: {} }, as);
    expect(document.querySelector(shows), name).not.toBeNull();
    look(name);
    act(() => root!.unmount());
    document.body.innerHTML = "";
  }

  for (const screen of SCREENS) {
    const s = await shown(data);
    await act(async () => {
      await screen.open(s);
    });
    expect(document.querySelector(screen.shows), screen.name).not.toBeNull();
    look(screen.name);
    act(() => root!.unmount());
    document.body.innerHTML = "";
  }
  expect([...new Set(found)]).toEqual([]);
});
