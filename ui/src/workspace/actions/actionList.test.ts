import { describe, expect, test } from "vitest";

import { newContactRecord } from "../../data/records";
import { startedOver } from "../memorySource";
import type { WorkspaceState } from "../store";
import { ACTIONS, actionOf, type ActionId } from "./actionList";
import { runAction } from "./actionViews";

const ann = newContactRecord({ id: "a", user_id: "dev", name: "Ann" });

/** A workspace over Ann, loaded; `session` signed in. */
async function loaded(session: { id: string } | null = null) {
  const started = await startedOver({ contacts: [ann], categories: [], reminders: {} }, session);
  return { ...started, calls: started.source.calls };
}

test("every key pressed with Mod belongs to one action", () => {
  const keys = ACTIONS.flatMap((a) => (a.key ? [[a.key, a.id]] : []));
  expect(Object.fromEntries(keys)).toEqual({
    "1": "graph",
    "2": "contacts",
    "3": "insights",
    K: "search",
    F: "find",
    N: "newcontact",
    R: "refresh",
  });
});

const base = await loaded();
const plain = base.store.getState();
const noLocalSync = { ...base.ds, supportsLocalSync: undefined };

describe("when an action can run", () => {
  // Each row: the action, what differs from a loaded local workspace, enabled, left out as a button.
  test.each<[ActionId, Partial<WorkspaceState>, boolean, boolean]>([
    ["graph", { sealed: true, dataSource: null }, true, false],
    ["search", { sealed: true, dataSource: null }, true, false],
    ["newcontact", {}, true, false],
    ["newcontact", { dataSource: null, loading: true }, true, false],
    ["newcontact", { sealed: true }, false, true],
    ["managecats", { sealed: true }, false, true],
    ["refresh", {}, true, false],
    ["refresh", { refreshing: true }, false, false],
    ["refresh", { dataSource: null }, false, false],
    ["syncsettings", {}, true, false],
    ["syncsettings", { dataSource: noLocalSync }, false, true],
    ["signin", {}, true, false],
    ["signin", { session: { id: "u" } }, false, true],
    ["signout", {}, false, true],
    ["signout", { session: { id: "u" } }, true, false],
    ["signoutAll", { session: { id: "u" } }, true, false],
    ["log", {}, false, false],
    ["log", { selected: ann }, true, false],
    ["log", { selected: ann, sealed: true }, false, false],
    ["compose", { selected: ann }, true, false],
  ])("%s with %j: enabled %s, hidden %s", (id, over, enabled, hidden) => {
    const a = actionOf(id);
    const on = a.enabled({ ...plain, ...over });
    expect([on, !on && !!a.hideWhenOff]).toEqual([enabled, hidden]);
  });
});

describe("what an action runs", () => {
  test.each<[ActionId, Partial<WorkspaceState>]>([
    ["graph", { view: "graph" }],
    ["insights", { view: "insights" }],
    ["search", { quickSearchOpen: true }],
    ["find", { quickSearchOpen: true }],
    ["newcontact", { newContactOpen: true }],
    ["managecats", { tagManagerOpen: true }],
    ["syncsettings", { syncSettingsOpen: true }],
    ["signin", { accountMenuOpen: false, signInOpen: true }],
  ])("%s leaves %j", async (id, after) => {
    const { store } = await loaded();
    store.setView("contacts");
    store.open("accountMenuOpen");
    expect(runAction(store, actionOf(id))).toBe(true);
    expect(store.getState()).toMatchObject(after);
  });

  test.each<[ActionId, string]>([
    ["signout", "local"],
    ["signoutAll", "global"],
  ])("%s closes the menu and signs out of %s", async (id, scope) => {
    const { store, signOuts } = await loaded({ id: "u" });
    store.open("accountMenuOpen");
    runAction(store, actionOf(id));
    expect([signOuts, store.getState().accountMenuOpen]).toEqual([[scope], false]);
  });

  test("log counts one contact with the selected person; compose opens what its place lends it", async () => {
    const { store, calls } = await loaded();
    store.select(store.getState().contacts[0]!);
    runAction(store, actionOf("log"));
    expect(store.getState().selected?.interaction_count).toBe(1);
    expect(calls.filter((c) => c.startsWith("updateContact"))).toHaveLength(1);
    let opened = 0;
    runAction(store, actionOf("compose"), { openAssistant: () => opened++ });
    expect(opened).toBe(1);
  });

  test("a disabled action runs from nowhere: refresh while refreshing, a new contact in a sealed account", async () => {
    const { store, calls } = await loaded();
    const loads = () => calls.filter((c) => c === "load").length;
    const before = loads();
    const first = store.refresh();
    expect(runAction(store, actionOf("refresh"))).toBe(false);
    await first;
    expect(loads()).toBe(before + 1);
    const sealed = await loaded();
    sealed.source.sealed = true;
    await sealed.store.refresh(true);
    expect(runAction(sealed.store, actionOf("newcontact"))).toBe(false);
    expect(sealed.store.getState().newContactOpen).toBe(false);
  });
});
