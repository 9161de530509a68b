import { describe, expect, test } from "vitest";

import { newContactRecord } from "../../data/records";
import { startedOver } from "../memorySource";
import { findLayer, hasLayer, type LayerKind } from "../layers/layers";
import type { View, WorkspaceState } from "../store";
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
  test.each<[ActionId, View | null, LayerKind | null]>([
    ["graph", "graph", null],
    ["insights", "insights", null],
    ["search", null, "palette"],
    ["find", null, "palette"],
    ["newcontact", null, "newContact"],
    ["managecats", null, "tagManager"],
    ["syncsettings", null, "syncSettings"],
    ["signin", null, "signIn"],
  ])("%s shows the view %s or opens %s", async (id, view, layer) => {
    const { store } = await loaded();
    store.setView("contacts");
    store.open("accountMenu");
    expect(runAction(store, actionOf(id))).toBe(true);
    const s = store.getState();
    expect(s.view).toBe(view ?? "contacts");
    if (layer) expect(hasLayer(s.layers, layer)).toBe(true);
    // Signing in leaves the menu it was chosen from.
    if (id === "signin") expect(hasLayer(s.layers, "accountMenu")).toBe(false);
  });

  test.each<[ActionId, string]>([
    ["signout", "local"],
    ["signoutAll", "global"],
  ])("%s closes the menu and signs out of %s", async (id, scope) => {
    const { store, signOuts } = await loaded({ id: "u" });
    store.open("accountMenu");
    runAction(store, actionOf(id));
    expect([signOuts, hasLayer(store.getState().layers, "accountMenu")]).toEqual([[scope], false]);
  });

  test("log counts one contact with the selected person; compose opens the greeting for them", async () => {
    const { store, calls } = await loaded();
    const ann = store.getState().contacts[0]!;
    store.select(ann);
    runAction(store, actionOf("log"));
    expect(store.getState().selected?.interaction_count).toBe(1);
    expect(calls.filter((c) => c.startsWith("updateContact"))).toHaveLength(1);
    runAction(store, actionOf("compose"));
    expect(findLayer(store.getState().layers, "assistant")).toMatchObject({ contact: { id: ann.id }, from: "panel" });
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
    expect(hasLayer(sealed.store.getState().layers, "newContact")).toBe(false);
  });
});
