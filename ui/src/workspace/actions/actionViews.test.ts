import { describe, expect, test } from "vitest";

import { hasLayer } from "../layers/layers";
import { newContactRecord } from "../../data/records";
import { LANGS, translate, type Lang, type MessageKey, type MessageValues } from "../../i18n";
import { startedOver } from "../memorySource";
import { ACTIONS, type ActionId } from "./actionList";
import { actionViews, handleShortcut } from "./actionViews";

const ann = newContactRecord({ id: "a", user_id: "dev", name: "Ann" });

const loaded = () => startedOver({ contacts: [ann], categories: [], reminders: {} });

const ALL = ACTIONS.map((a) => a.id);
const texts = (lang: Lang) => (key: MessageKey, values?: MessageValues) => translate(lang, key, values);

const { store } = await loaded();
const views = (platform: string, lang: Lang = "en") => actionViews(store, store.getState(), texts(lang), platform, ALL);

describe("as places show them", () => {
  test.each<[platform: string, id: ActionId, keys: string, aria: string]>([
    ["Linux x86_64", "search", "Ctrl+K", "Control+K"],
    ["Linux x86_64", "graph", "Ctrl+1", "Control+1"],
    ["Win32", "newcontact", "Ctrl+N", "Control+N"],
    ["Windows", "refresh", "Ctrl+R", "Control+R"],
    ["MacIntel", "search", "⌘K", "Meta+K"],
    ["macOS", "insights", "⌘3", "Meta+3"],
  ])("on %j %s shows %s and is named %s", (platform, id, keys, aria) => {
    expect(views(platform).find((v) => v.id === id)).toMatchObject({ keys, ariaKeys: aria });
  });

  test.each(LANGS.map((l) => l.code))("on Linux nothing of any action shows ⌘ in %s", (lang) => {
    const shown = views("Linux x86_64", lang).flatMap((v) => [v.label, v.name, v.hint, v.mark, v.keys]);
    expect(shown.filter((t) => t?.includes("⌘"))).toEqual([]);
    expect(
      views("Linux x86_64", lang)
        .filter((v) => v.keys)
        .map((v) => v.keys!.slice(0, 5)),
    ).toEqual(Array(7).fill("Ctrl+"));
  });

  test.each<[Lang, ActionId, string, string]>([
    ["en", "contacts", "Go to People", "People"],
    ["de", "graph", "Zu Graph wechseln", "Graph"],
    ["en", "refresh", "Refresh", "Refresh"],
    ["zh", "log", "记一次联系", "记一次联系"],
  ])("in %s %s reads %j in the palette and %j on its button", (lang, id, label, name) => {
    expect(views("Linux", lang).find((v) => v.id === id)).toMatchObject({ label, name });
  });

  test("while refreshing the refresh button says so and is disabled", async () => {
    const first = store.refresh();
    const refresh = actionViews(store, store.getState(), texts("en"), "Linux", ["refresh"])[0]!;
    expect(refresh).toMatchObject({ name: "Refreshing…", busy: true, enabled: false, hidden: false });
    await first;
  });
});

describe("shortcuts", () => {
  const press = (key: string, over: { ctrlKey?: boolean; metaKey?: boolean } = { ctrlKey: true }) => ({
    key,
    ctrlKey: false,
    metaKey: false,
    ...over,
  });

  test.each<[string, { ctrlKey?: boolean; metaKey?: boolean }, boolean, string]>([
    ["2", { ctrlKey: true }, true, "contacts"],
    ["3", { metaKey: true }, true, "insights"],
    ["2", {}, false, "graph"],
    ["q", { ctrlKey: true }, false, "graph"],
  ])("%s with %j: handled %s, view %s", async (key, mods, handled, view) => {
    const { store } = await loaded();
    expect(handleShortcut(store, press(key, mods))).toBe(handled);
    expect(store.getState().view).toBe(view);
  });

  test("a disabled action's key does nothing, yet the platform's default for it stays suppressed", async () => {
    const { store, source } = await loaded();
    const loads = () => source.calls.filter((c) => c === "load").length;
    const before = loads();
    const running = store.refresh(true);
    // Ctrl+R would reload the whole page: it is swallowed even while a refresh runs.
    expect(handleShortcut(store, press("r"))).toBe(true);
    await running;
    expect(loads()).toBe(before + 1);
    expect(store.getState().toast).toBeNull();

    source.sealed = true;
    await store.refresh(true);
    expect(handleShortcut(store, press("N"))).toBe(true);
    expect(hasLayer(store.getState().layers, "newContact")).toBe(false);
  });
});
