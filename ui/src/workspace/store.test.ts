import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";

import type { RefusedChange } from "../data/refusals";
import { newContactRecord, type Category, type Contact, type Dataset } from "../data/records";
import type { DataSource } from "../data/dataSource";
import { handleShortcut } from "./actions/actionViews";
import { memorySource } from "./memorySource";
import { MERGE_FIELDS, type MergeChoices } from "./duplicates/mergeRules";
import { NOTIFY_DELAY_MS, PROGRESS_POLL_MS, TOAST_MS, WorkspaceStore, type Session } from "./store";
import { TextError } from "../data/textError";
import { TimeoutError } from "../data/withTimeout";
import { setLang } from "../i18n";

const contact = (id: string, over: Partial<Contact> = {}): Contact =>
  newContactRecord({ id, user_id: "u", name: id, interaction_count: 4, ...over });
const tag = (id: string, sort: number): Category => ({
  id,
  user_id: "u",
  name: id,
  color: "#4aa3df",
  sort,
  preset_key: "",
  created_at: "",
  updated_at: "",
  deleted_at: null,
});

const seed = (): Dataset => ({
  contacts: [contact("a", { category_id: "t1" }), contact("b"), contact("c")],
  categories: [tag("t1", 1), tag("t2", 5), tag("t3", 3)],
  reminders: { a: { frequency_days: 30, enabled: 1 } },
});

/** The kinds of the layers open now, in the order they opened. */
const open = (store: WorkspaceStore) => store.getState().layers.map((l) => l.kind);

async function started(session: Session | null = null, data = seed(), desktop = true) {
  const { ds, state } = memorySource(data);
  const warn = vi.fn();
  const store = new WorkspaceStore(
    {
      createDataSource: async () => ds,
      isDesktopHost: () => desktop,
      fallbackReason: () => null,
      deviceId: "dev-1",
      signOut: () => {},
      warn,
    },
    session,
  );
  await store.start();
  return { store, ds, state, warn };
}

beforeEach(() => vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] }));
afterEach(() => vi.useRealTimers());

describe("start-up", () => {
  test("without a session: local mode forced, the device's data loaded; with one on the desktop: the device's rows claimed", async () => {
    const local = await started();
    expect(local.state.calls.slice(0, 2)).toEqual(["setSyncMode dev-1 local", "load"]);
    expect(local.store.getState().loading).toBe(false);
    // A stored session keeps the sync mode the device had.
    const signedIn = await started({ id: "acc", email: "li@example.com" });
    expect(signedIn.state.calls.slice(0, 2)).toEqual(["claim dev-1 acc", "load"]);
  });

  test("a failed initial load shows its message and can be tried again", async () => {
    const { ds } = memorySource(seed());
    let fail = true;
    const load = ds.load.bind(ds);
    ds.load = async (uid) => {
      if (fail) throw new Error("database is locked");
      return load(uid);
    };
    const store = new WorkspaceStore(
      {
        createDataSource: async () => ds,
        isDesktopHost: () => true,
        fallbackReason: () => null,
        deviceId: "d",
        signOut: () => {},
      },
      null,
    );
    await store.start();
    expect(store.getState()).toMatchObject({ loading: true, loadError: "database is locked" });
    fail = false;
    await store.initialLoad();
    expect(store.getState()).toMatchObject({ loading: false, loadError: null });
    expect(store.getState().contacts).toHaveLength(3);
    // A refresh that succeeds after a failed load takes the error screen away as well.
    fail = true;
    await store.initialLoad();
    fail = false;
    await store.refresh(true);
    expect(store.getState()).toMatchObject({ loading: false, loadError: null });
  });

  test("another user's workspace opens with nothing of the last one's selected", async () => {
    const { store } = await started({ id: "acc", email: "li@example.com" });
    store.select(store.getState().contacts[0]!);
    expect(store.getState().selected?.id).toBe("a");
    await store.setSession(null);
    expect(store.getState().selected).toBeNull();
  });
});

describe("edits", () => {
  // Each edit: what it does, the toast on success, and what a failure leaves.
  const cases: {
    name: string;
    run: (s: WorkspaceStore) => Promise<unknown>;
    ok: string;
    err: string;
    tag: string;
    check: (s: WorkspaceStore) => void;
  }[] = [
    {
      name: "assign",
      run: (s) => s.assignCategory("b", "t2"),
      ok: "已归类",
      err: "归类失败，已撤销",
      tag: "[assignCategory]",
      check: (s) => expect(s.getState().contacts[1]!.category_id).toBe("t2"),
    },
    {
      name: "bulk assign",
      run: (s) => s.assignCategoryBulk(["b", "c", "a"], "t3"),
      ok: "已归类 3 人",
      err: "批量归类失败，已撤销",
      tag: "[assignCategoryBulk]",
      check: (s) => expect(s.getState().contacts.map((c) => c.category_id)).toEqual(["t3", "t3", "t3"]),
    },
    {
      name: "log",
      run: (s) => s.logContact("b"),
      ok: "已记录一次联系",
      err: "记录失败，已撤销",
      tag: "[logContact]",
      check: (s) => expect(s.getState().contacts[1]!.interaction_count).toBe(5),
    },
    {
      name: "update",
      run: (s) => s.updateContact("b", { notes: "新" }),
      ok: "已保存",
      err: "保存失败，已撤销",
      tag: "[updateContact]",
      check: (s) => expect(s.getState().contacts[1]!.notes).toBe("新"),
    },
    {
      name: "reminder",
      run: (s) => s.setReminder("b", { frequency_days: 7, enabled: 1 }),
      ok: "已设为每 7 天提醒",
      err: "提醒保存失败",
      tag: "[setReminder]",
      check: (s) => expect(s.getState().reminders.b).toEqual({ frequency_days: 7, enabled: 1 }),
    },
    {
      name: "delete tag",
      run: (s) => s.deleteCategory("t1"),
      ok: "已删除分类",
      err: "删除失败，已撤销",
      tag: "[deleteCategory]",
      check: (s) => {
        expect(s.getState().categories.map((c) => c.id)).toEqual(["t2", "t3"]);
        expect(s.getState().contacts[0]!.category_id).toBeNull();
      },
    },
  ];

  test.each(cases)("$name: optimistic, then kept with its toast", async ({ run, ok, check }) => {
    const { store } = await started();
    await run(store);
    check(store);
    expect(store.getState().toast).toEqual({ msg: ok, type: "ok" });
  });

  test.each(cases)("$name: a failure restores the lists and the panel's copy", async ({ run, err, tag }) => {
    const { store, state, warn } = await started();
    store.select(store.getState().contacts[1]!);
    const before = store.getState();
    state.failing = true;
    await run(store);
    const after = store.getState();
    expect([after.contacts, after.categories, after.reminders, after.selected]).toEqual([
      before.contacts,
      before.categories,
      before.reminders,
      before.selected,
    ]);
    expect(after.toast).toEqual({ msg: err, type: "err" });
    expect(warn).toHaveBeenCalledWith(tag, expect.any(Error));
  });

  test("a sealed account refuses every edit and editor, and nothing reaches the data source", async () => {
    const { store, state } = await started({ id: "u" });
    store.select(store.getState().contacts[0]!);
    store.open("tagManager");
    store.openMerge("a", "b");
    store.open({ kind: "assistant", contact: store.getState().contacts[0]!, from: "panel" });
    state.sealed = true;
    await store.refresh(true);
    expect(store.getState()).toMatchObject({ sealed: true, contacts: [], selected: null, layers: [] });
    const writes = () => state.calls.filter((c) => c !== "load");
    const before = writes().length;
    for (const { run } of cases) await run(store);
    expect(await store.createCategory("新", "#4aa3df")).toBeNull();
    await store.createContact({ name: "新" });
    store.open("newContact");
    store.open("tagManager");
    expect(writes().length).toBe(before);
    expect(store.getState()).toMatchObject({ layers: [], toast: null });

    // Turned off on the desktop: the next change notification brings the data back.
    state.sealed = false;
    state.notify();
    await vi.advanceTimersByTimeAsync(NOTIFY_DELAY_MS);
    expect(store.getState().sealed).toBe(false);
    expect(store.getState().contacts).toHaveLength(3);
  });

  test("logging sets the same instant and count in the list, the panel and the data source", async () => {
    const { store, state } = await started();
    store.select(store.getState().contacts[1]!);
    await store.logContact("b");
    const { contacts, selected } = store.getState();
    expect(selected).toEqual(contacts[1]);
    expect(state.calls.at(-1)).toBe(
      `updateContact ${JSON.stringify(["b", { last_contact_at: selected!.last_contact_at, interaction_count: 5 }])}`,
    );
  });

  test("an empty bulk assignment calls nothing and shows nothing", async () => {
    const { store, state } = await started();
    const calls = state.calls.length;
    await store.assignCategoryBulk([], "t1");
    expect(state.calls.length).toBe(calls);
    expect(store.getState().toast).toBeNull();
  });

  test("a new tag takes the next sort; a failed one removes only itself", async () => {
    const { store, state } = await started();
    expect((await store.createCategory("新", "#e0504f"))?.sort).toBe(6);
    const empty = await started(null, { contacts: [], categories: [], reminders: {} });
    expect((await empty.store.createCategory("first", "#e0504f"))?.sort).toBe(1);
    state.failing = true;
    const pending = store.createCategory("失败", "#e0504f");
    store.getState().categories.push(tag("meanwhile", 9));
    expect(await pending).toBeNull();
    expect(store.getState().categories.map((c) => c.name)).toEqual(["t1", "t2", "t3", "新", "meanwhile"]);
    expect(store.getState().toast).toEqual({ msg: "新建分类失败", type: "err" });
  });

  test("a new contact goes first, then is selected", async () => {
    const { store } = await started();
    await store.createContact({ name: "王芳", company: "", phone: "138" });
    const [first] = store.getState().contacts;
    expect(first).toMatchObject({ name: "王芳", company: null, phone: "138", strength: 50, user_id: "dev-1" });
    expect(store.getState().selected).toEqual(first);
    expect(store.getState().toast?.msg).toBe("已创建「王芳」");
  });
});

describe("loads and edits", () => {
  /** A data source whose new contacts reach what it loads, with the first load or write held at a gate. */
  async function gated(held: "load" | "write") {
    const { store, ds } = await started();
    const stored = seed();
    let open!: () => void;
    const gate = new Promise<void>((resolve) => (open = resolve));
    const loads: (string | null)[][] = [];
    ds.load = async () => {
      const snapshot = structuredClone(stored);
      if (held === "load" && loads.length === 0) await gate;
      loads.push(snapshot.contacts.map((c) => c.name));
      return snapshot;
    };
    ds.createContact = async (_uid, c) => {
      if (held === "write") await gate;
      stored.contacts.unshift(contact(c.id, { name: c.name }));
    };
    return { store, open, loads };
  }

  test.each([
    {
      held: "load" as const,
      loads: [
        ["a", "b", "c"],
        ["王芳", "a", "b", "c"],
      ],
    },
    { held: "write" as const, loads: [["王芳", "a", "b", "c"]] },
  ])("a refresh never takes back a contact made while it ran (held: $held)", async ({ held, loads }) => {
    const { store, open, loads: seen } = await gated(held);
    let refreshing: Promise<void>;
    if (held === "load") {
      refreshing = store.refresh(true);
      await store.createContact({ name: "王芳", company: "", phone: "" });
    } else {
      const creating = store.createContact({ name: "王芳", company: "", phone: "" });
      refreshing = store.refresh(true);
      open();
      await creating;
    }
    open();
    await refreshing;
    expect(seen).toEqual(loads);
    expect(store.getState().contacts.map((c) => c.name)).toEqual(["王芳", "a", "b", "c"]);
  });
});

describe("merging two contacts", () => {
  // Every field as the kept contact has it: only the counts and the reminder change.
  const choices = Object.fromEntries(MERGE_FIELDS.map((f) => [f, "kept"])) as MergeChoices;

  test("the kept contact is written first, takes the reminder, and the other is soft-deleted last", async () => {
    const { store, state } = await started();
    state.calls.length = 0;
    store.openMerge("a", "b");
    expect(await store.mergeContacts("b", "a", choices)).toBe(true);
    const writes = state.calls.map((c) => c.replace(/"\d{4}-[^"]+"/g, "T"));
    expect(writes).toEqual([
      'updateContact ["b",{"interaction_count":8}]',
      'setReminder ["b",{"frequency_days":30,"enabled":1}]',
      'setReminder ["a",{"frequency_days":30,"enabled":0}]',
      'updateContact ["a",{"deleted_at":T}]',
    ]);
    const s = store.getState();
    expect(s.contacts.map((c) => c.id)).toEqual(["b", "c"]);
    expect(s.reminders).toEqual({ b: { frequency_days: 30, enabled: 1 } });
    expect(s.layers).toEqual([]);
    expect(s.toast?.type).toBe("ok");
  });

  test("a failed write keeps both contacts, says why, and shows what is stored", async () => {
    const { store, state } = await started();
    state.failing = true;
    state.calls.length = 0;
    expect(await store.mergeContacts("b", "a", choices)).toBe(false);
    expect(store.getState().contacts.map((c) => c.id)).toEqual(["a", "b", "c"]);
    expect(store.getState().toast).toEqual({ msg: expect.stringContaining("offline"), type: "err" });
    expect(state.calls).toContain("load");
  });
});

describe("timing", () => {
  test("a new toast replaces the old one and is shown for its own full time", async () => {
    const { store } = await started();
    store.showToast("一");
    vi.advanceTimersByTime(2000);
    store.showToast("二", "err");
    vi.advanceTimersByTime(TOAST_MS - 1);
    expect(store.getState().toast).toEqual({ msg: "二", type: "err" });
    vi.advanceTimersByTime(1);
    expect(store.getState().toast).toBeNull();
  });

  test("focus reloads only after more than 15 s since the last refresh, counted from creation", async () => {
    const { store, state } = await started();
    const loads = () => state.calls.filter((c) => c === "load").length;
    vi.advanceTimersByTime(15000);
    store.focused();
    expect(loads()).toBe(1);
    vi.advanceTimersByTime(1);
    store.focused();
    await vi.runAllTimersAsync();
    expect(loads()).toBe(2);
    expect(store.getState().toast).toBeNull();
  });

  test("five notifications 100 ms apart give one silent refresh, 800 ms after the last", async () => {
    const { store, state } = await started();
    const loads = () => state.calls.filter((c) => c === "load").length;
    for (let i = 0; i < 5; i++) {
      state.notify();
      vi.advanceTimersByTime(100);
    }
    vi.advanceTimersByTime(NOTIFY_DELAY_MS - 101);
    expect(loads()).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(loads()).toBe(2);
    expect(store.getState().toast).toBeNull();
  });
});

describe("sync settings and session", () => {
  test("choosing the cloud while signed out opens the sign-in overlay and keeps the mode; a session closes it", async () => {
    const { store, state } = await started();
    await store.setSyncMode("cloud");
    expect(open(store)).toEqual(["signIn"]);
    expect(state.calls.filter((c) => c.includes("cloud"))).toEqual([]);
    await store.setSession({ id: "acc", email: "a@b.c" });
    expect(open(store)).toEqual([]);
    // Signing in here claims the device's rows, then turns sync on, then loads.
    expect(state.calls.slice(-3)).toEqual(["claim dev-1 acc", "setSyncMode acc cloud", "load"]);
  });

  test.each([
    [null, { msg: "已同步", type: "ok" }],
    ["push contacts: fetch failed", { msg: "同步失败：push contacts: fetch failed", type: "err" }],
  ])("sync now failing with %s ends with the toast %j and the count as it stands", async (failure, toast) => {
    const { store, ds, state } = await started({ id: "acc" });
    let pending = 7;
    ds.pendingCount = async () => pending;
    ds.syncNow = async () => {
      state.calls.push("syncNow");
      if (failure) throw new Error(failure);
      pending = 0;
      return true;
    };
    const running = store.syncNow();
    await vi.advanceTimersByTimeAsync(PROGRESS_POLL_MS);
    await running;
    expect(state.calls.slice(-2)).toEqual(["syncNow", "load"]);
    expect(store.getState()).toMatchObject({ toast, pending: failure ? 7 : 0, refreshing: false, syncProgress: null });
  });

  test("the encryption state is read again when sync settings open and at every refresh", async () => {
    const { store, ds } = await started({ id: "acc" });
    // A pass found the account sealed by another device, later turned off there.
    let e2ee = { enabled: true, unlocked: false };
    ds.getE2EE = () => e2ee;
    store.openSyncSettings();
    expect(store.getState().e2ee).toEqual({ enabled: true, unlocked: false });
    e2ee = { enabled: false, unlocked: false };
    await store.refresh(true);
    expect(store.getState().e2ee).toEqual({ enabled: false, unlocked: false });
  });

  test("an encryption setting changed without the passphrase is told once as a toast; the notice goes when read", async () => {
    const { store, ds } = await started({ id: "acc" });
    let e2ee: ReturnType<NonNullable<DataSource["getE2EE"]>> = { enabled: true, unlocked: true };
    const dismissed: string[] = [];
    ds.getE2EE = () => e2ee;
    ds.dismissE2EEChange = async (uid) => {
      dismissed.push(uid);
      e2ee = { enabled: true, unlocked: true };
    };
    await store.refresh(true);
    expect(store.getState().toast).toBeNull();
    e2ee = { enabled: true, unlocked: true, changedWithoutPassphrase: true };
    await store.refresh(true);
    expect(store.getState().toast).toEqual({
      msg: "该账号的加密设置被人在没有口令的情况下更改，本机继续加密",
      type: "err",
    });
    vi.advanceTimersByTime(TOAST_MS);
    await store.refresh(true);
    store.openSyncSettings();
    expect(store.getState().toast).toBeNull();
    expect(store.getState().e2ee.changedWithoutPassphrase).toBe(true);
    await store.dismissE2EEChange();
    expect(dismissed).toEqual(["acc"]);
    expect(store.getState().e2ee).toEqual({ enabled: true, unlocked: true });
  });

  test("the first load's sync failure is shown once", async () => {
    const { ds, state } = memorySource(seed());
    state.lastSyncError = "push contacts: offline";
    const store = new WorkspaceStore(
      {
        createDataSource: async () => ds,
        isDesktopHost: () => true,
        fallbackReason: () => null,
        deviceId: "d",
        signOut: () => {},
      },
      null,
    );
    await store.start();
    expect(store.getState().toast).toEqual({ msg: "同步失败：push contacts: offline", type: "err" });
  });
});

describe("shortcuts", () => {
  const press = (key: string, mod = true) => ({ key, ctrlKey: mod, metaKey: false });

  test("Mod keys switch views, open and toggle the palette, and say they were handled", async () => {
    const { store } = await started();
    const cases: [string, boolean, string, string[]][] = [
      ["2", true, "contacts", []],
      ["3", true, "insights", []],
      ["1", true, "graph", []],
      ["K", true, "graph", ["palette"]],
      ["f", true, "graph", ["palette"]],
      ["k", true, "graph", []],
      ["n", true, "graph", ["newContact"]],
      ["x", false, "graph", ["newContact"]],
      ["Escape", false, "graph", ["newContact"]],
    ];
    for (const [key, handled, view, layers] of cases) {
      expect(handleShortcut(store, press(key, key !== "Escape"))).toBe(handled);
      expect([store.getState().view, open(store)]).toEqual([view, layers]);
    }
  });

  test("Escape closes the top layer only, one per press, and deselects once none is open", async () => {
    const { store } = await started();
    store.select(store.getState().contacts[0]!);
    store.open("tagManager");
    store.open("palette");
    const steps: [string[], boolean][] = [];
    for (let i = 0; i < 3; i++) {
      store.escape();
      steps.push([open(store), store.getState().selected !== null]);
    }
    expect(steps).toEqual([
      [["tagManager"], true],
      [[], true],
      [[], false],
    ]);
  });

  test("Escape with the account menu open closes it and, with no dialog over the workspace, deselects too", async () => {
    const { store } = await started();
    store.select(store.getState().contacts[0]!);
    store.open("accountMenu");
    store.escape();
    expect([open(store), store.getState().selected]).toEqual([[], null]);
  });

  test("an import being written keeps its dialog through Escape; once written, Escape closes it", async () => {
    const { store } = await started();
    store.openTransfer({ kind: "import" });
    store.holdTransfer(true);
    expect(store.escape()).toBe(true);
    expect(open(store)).toEqual(["transfer"]);
    store.holdTransfer(false);
    store.escape();
    expect(open(store)).toEqual([]);
  });
});

describe("open layers", () => {
  test("a greeting dialog goes with what it was opened from: the insights view, or the panel's contact", async () => {
    const { store } = await started();
    const [a, b] = store.getState().contacts;
    const cases: [string, () => void, () => void, string[]][] = [
      ["the view changes", () => store.setView("insights"), () => store.setView("contacts"), []],
      ["the same view is asked for", () => store.setView("insights"), () => store.setView("insights"), ["assistant"]],
      ["another contact is selected", () => store.select(a!), () => store.select(b!), []],
      ["the selection clears", () => store.select(a!), () => store.select(null), []],
      ["the same contact is selected again", () => store.select(a!), () => store.select({ ...a! }), ["assistant"]],
    ];
    const seen = [];
    for (const [name, before, change] of cases) {
      store.setView("graph");
      store.select(null);
      before();
      const from = name.includes("view") ? "insights" : "panel";
      store.open({ kind: "assistant", contact: a!, from });
      change();
      seen.push([name, open(store)]);
      store.close("assistant");
    }
    expect(seen).toEqual(cases.map(([name, , , left]) => [name, left]));
  });

  test("signing out closes what showed the last account's contacts", async () => {
    const { store } = await started({ id: "acc" });
    const [a] = store.getState().contacts;
    store.select(a!);
    store.open({ kind: "assistant", contact: a!, from: "panel" });
    store.open("tagManager");
    store.openMerge("a", "b");
    await store.setSession(null);
    expect([open(store), store.getState().selected]).toEqual([["tagManager"], null]);
  });

  test("opening a layer that is open already changes its contents where it stands", async () => {
    const { store } = await started();
    store.openTransfer({ kind: "import" });
    store.open("palette");
    store.openTransfer({ kind: "export", ids: ["a"] });
    expect(store.getState().layers).toEqual([
      { kind: "transfer", dialog: { kind: "export", ids: ["a"] } },
      { kind: "palette" },
    ]);
  });
});

describe("changes the cloud refused", () => {
  const refusal = (reason: string): RefusedChange => ({
    table: "contacts",
    key: "a",
    label: "a",
    reason,
    refused_at: "2025-01-01T00:00:00.000Z",
  });

  test.each([
    [
      "sent again and taken",
      "retry",
      () => ({ outcome: "sent" as const, after: [] }),
      { msg: "已重新发送，云端已接收", type: "ok" },
    ],
    [
      "sent again and refused again",
      "retry",
      () => ({ outcome: "refused" as const, after: [refusal("still too long")] }),
      { msg: "云端仍然拒收：still too long", type: "err" },
    ],
    ["dropped", "drop", () => ({ outcome: "sent" as const, after: [] }), { msg: "已放弃本地改动", type: "ok" }],
    [
      "failing",
      "retry",
      () => {
        throw new Error("pull contacts: fetch failed");
      },
      { msg: "操作失败：pull contacts: fetch failed", type: "err" },
    ],
  ])("%s: the list and the count are read again and the user is told", async (_what, action, result, toast) => {
    const { store, ds, state } = await started({ id: "acc" });
    let refused = [refusal("value too long")];
    ds.refusedChanges = async () => refused;
    const act = async (name: string) => {
      state.calls.push(name);
      const r = result();
      refused = r.after;
      return r.outcome;
    };
    ds.retryRefused = (_uid, change) => act(`retry ${change.key}`);
    ds.dropRefused = async (_uid, change) => void (await act(`drop ${change.key}`));
    await store.refreshPending();
    expect(store.getState().refused).toHaveLength(1);

    await (action === "retry" ? store.retryRefused : store.dropRefused)({ table: "contacts", key: "a" });
    expect(state.calls).toContain(`${action} a`);
    expect(store.getState()).toMatchObject({ toast, refusedBusy: false, refused });
  });
});

describe("assistant", () => {
  const view = { contact: { name: "周杰", company: "招商银行" } };

  test.each<[string, Session | null, (() => Promise<boolean>) | undefined, "device" | "cloud"]>([
    ["without an account", null, async () => false, "device"],
    ["signed in, local only or encrypted", { id: "acc" }, async () => true, "device"],
    ["signed in, the device cannot tell", { id: "acc" }, async () => Promise.reject(new Error("no bridge")), "device"],
    ["signed in, plain", { id: "acc" }, async () => false, "cloud"],
    ["signed in, a data source that keeps nothing back", { id: "acc" }, undefined, "cloud"],
  ])("%s: the answer comes from the %s", async (_, session, keeps, where) => {
    const { ds } = memorySource(seed());
    ds.keepsDataOnDevice = keeps;
    const sent: unknown[] = [];
    const store = new WorkspaceStore(
      {
        createDataSource: async () => ds,
        isDesktopHost: () => true,
        fallbackReason: () => null,
        deviceId: "dev-1",
        signOut: () => {},
        ask: async (task, extra) => {
          sent.push({ task, ...extra });
          return { ok: true, data: { text: "from the cloud" } };
        },
      },
      session,
    );
    await store.start();
    const answer = await store.ask("summary", view);
    if (where === "cloud") {
      expect(answer).toEqual({ ok: true, data: { text: "from the cloud" } });
      expect(sent).toEqual([{ task: "summary", ...view, lang: "zh" }]);
    } else {
      expect(answer.ok && answer.data.text).toContain("周杰");
      expect(sent).toEqual([]);
    }
  });
});

describe("in the reader's language", () => {
  afterEach(() => setLang("zh"));

  test.each([
    [null, "Your relationship with 周杰 is"],
    [{ id: "acc" }, "cloud"],
  ])("the assistant is asked in the language chosen (session %j)", async (session, expected) => {
    const { ds } = memorySource(seed());
    const sent: Record<string, unknown>[] = [];
    const store = new WorkspaceStore(
      {
        createDataSource: async () => ds,
        isDesktopHost: () => true,
        fallbackReason: () => null,
        deviceId: "dev-1",
        signOut: () => {},
        ask: async (_task, extra) => {
          sent.push(extra);
          return { ok: true, data: { text: "cloud" } };
        },
      },
      session,
    );
    await store.start();
    setLang("en");
    const answer = await store.ask("summary", { contact: { name: "周杰", strength: 80 } });
    expect(answer.ok && answer.data.text).toContain(expected);
    expect(sent.map((r) => r.lang)).toEqual(session ? ["en"] : []);
  });

  test("toasts are written in the language chosen when they show, counts in its plural forms", async () => {
    const { store, state } = await started();
    setLang("en");
    await store.assignCategoryBulk(["a"], "t2");
    expect(store.getState().toast).toEqual({ msg: "1 person tagged", type: "ok" });
    await store.setReminder("b", { frequency_days: 14, enabled: 1 });
    expect(store.getState().toast?.msg).toBe("Reminder set for every 14 days");
    setLang("ru");
    await store.assignCategoryBulk(["a", "b", "c"], "t3");
    expect(store.getState().toast?.msg).toBe("Метка назначена 3 людям");
    setLang("de");
    state.failing = true;
    await store.updateContact("a", { city: "Berlin" });
    expect(store.getState().toast).toEqual({ msg: "Speichern fehlgeschlagen; rückgängig gemacht", type: "err" });
  });

  test("errors that name a text show it in the reader's language; others show their own message", async () => {
    const { ds } = memorySource(seed());
    const failures: unknown[] = [
      new TextError("error.wrongPassphrase"),
      new TimeoutError(),
      new Error("database kithra.db not loaded"),
    ];
    ds.enableE2EE = async () => {
      throw failures.shift();
    };
    ds.getE2EE = () => ({ enabled: false, unlocked: false });
    const store = new WorkspaceStore(
      {
        createDataSource: async () => ds,
        isDesktopHost: () => true,
        fallbackReason: () => null,
        deviceId: "d",
        signOut: () => {},
      },
      null,
    );
    await store.start();
    setLang("fr");
    const seen: (string | undefined)[] = [];
    for (let i = 0; i < 3; i++) {
      await store.enableE2EE("passphrase");
      seen.push(store.getState().toast?.msg);
    }
    expect(seen).toEqual(["Phrase secrète incorrecte", "la connexion a expiré", "database kithra.db not loaded"]);
    // The message itself stays the Simplified Chinese text.
    expect(new TextError("error.wrongPassphrase").message).toBe("口令不正确");
  });

  test("a sync pass that ran out of time says so in words", async () => {
    const { ds, state } = memorySource(seed());
    state.lastSyncError = "timeout";
    setLang("en");
    const store = new WorkspaceStore(
      {
        createDataSource: async () => ds,
        isDesktopHost: () => true,
        fallbackReason: () => null,
        deviceId: "d",
        signOut: () => {},
      },
      null,
    );
    await store.start();
    expect(store.getState().toast).toEqual({ msg: "Sync failed: the connection timed out", type: "err" });
  });
});
