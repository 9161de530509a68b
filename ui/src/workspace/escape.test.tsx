// One Escape closes the topmost layer only: never the contact panel behind a dialog, never a
// dialog under the palette. The layer host draws each layer at its level and keeps focus in the
// top one.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, expect, test } from "vitest";

import { newContactRecord } from "../data/records";
import { memorySource } from "./memorySource";
import { WorkspaceStore } from "./store";
import { Workspace } from "./Workspace";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root | null = null;
afterEach(() => {
  act(() => root?.unmount());
  root = null;
  document.body.innerHTML = "";
});

const ann = newContactRecord({ id: "a", user_id: "dev", name: "Ann", created_at: "2026-01-01T00:00:00.000Z" });
const ann2 = newContactRecord({ id: "b", user_id: "dev", name: "Ann", created_at: "2026-02-01T00:00:00.000Z" });

/** The workspace, loaded, with Ann's panel open. */
async function workspace(): Promise<WorkspaceStore> {
  const { ds } = memorySource({ contacts: [ann, ann2], categories: [], reminders: {} });
  const store = new WorkspaceStore(
    {
      createDataSource: async () => ds,
      isDesktopHost: () => true,
      fallbackReason: () => null,
      deviceId: "dev",
      signOut: () => {},
      // The assistant never answers here: the dialog stays as it opened.
      ask: () => new Promise(() => {}),
    },
    null,
  );
  const container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  await act(async () => root!.render(<Workspace session={null} deviceId="dev" store={store} />));
  await act(async () => store.start());
  await act(async () => store.select(store.getState().contacts[0]!));
  return store;
}

const press = (key: string, shiftKey = false) =>
  act(async () => {
    const target = document.activeElement ?? document.body;
    target.dispatchEvent(new KeyboardEvent("keydown", { key, shiftKey, bubbles: true, cancelable: true }));
  });
const kinds = (store: WorkspaceStore) => store.getState().layers.map((l) => l.kind);
const compose = () => act(async () => document.querySelector<HTMLButtonElement>(".panel-compose")!.click());

test.each<[string, (store: WorkspaceStore) => Promise<void>, string[]]>([
  ["the new-contact dialog", async (s) => act(async () => s.open("newContact")), []],
  ["the merge dialog", async (s) => act(async () => s.openMerge("a", "b")), []],
  ["the assistant", compose, []],
  [
    "the palette over the assistant",
    async (s) => {
      await compose();
      await act(async () => s.open("palette"));
    },
    ["assistant"],
  ],
  [
    "the tag manager under the palette",
    async (s) => act(async () => (s.open("tagManager"), s.open("palette"))),
    ["tagManager"],
  ],
])("Escape in %s closes the top layer only, and the panel stays", async (_, open, left) => {
  const store = await workspace();
  await open(store);
  await press("Escape");
  expect(kinds(store)).toEqual(left);
  expect(store.getState().selected?.id).toBe("a");
  expect(document.querySelector("aside")).not.toBeNull();
});

test("with no layer open Escape closes the panel", async () => {
  const store = await workspace();
  await press("Escape");
  expect(store.getState().selected).toBeNull();
});

test("the assistant opened from the panel lies above the toast, at the palette's level, outside the panel", async () => {
  const store = await workspace();
  await compose();
  await act(async () => store.showToast("已保存"));
  const layer = document.querySelector(".assistant-layer")!;
  expect(layer.closest(".contact-panel, aside")).toBeNull();
  const frame = layer.closest<HTMLElement>(".layer")!;
  expect(frame.style.zIndex).toBe("60");
  // The toast shares level 50 with the dialogs there, drawn after them.
  await act(async () => store.open("newContact"));
  const toast = document.querySelector("[role=status]")!;
  expect(toast.closest<HTMLElement>(".layer")!.style.zIndex).toBe("50");
  const newContact = document.querySelector(".newcontact")!.closest<HTMLElement>(".layer")!;
  expect(newContact.style.zIndex).toBe("50");
  expect(newContact.compareDocumentPosition(toast) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
  expect(toast.compareDocumentPosition(frame) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
});

test("focus goes into a layer, Tab stays in the top one, and closing it gives focus back to what had it", async () => {
  const store = await workspace();
  const opener = document.querySelector<HTMLButtonElement>(".panel-compose")!;
  opener.focus();
  await act(async () => opener.click());
  const assistant = document.querySelector(".assistant-dialog")!;
  expect(assistant.contains(document.activeElement)).toBe(true);
  const again = [...assistant.querySelectorAll("button")].find((b) => b.textContent?.includes("换一句"))!;
  await act(async () => again.focus());
  await act(async () => store.open("palette"));
  const field = document.querySelector<HTMLInputElement>(".palette-field")!;
  expect(document.activeElement).toBe(field);
  // The palette holds one control: Tab and Shift+Tab come back to it.
  await press("Tab");
  expect(document.activeElement).toBe(field);
  await press("Tab", true);
  expect(document.activeElement).toBe(field);
  await press("Escape");
  expect(document.activeElement).toBe(again);
  await press("Escape");
  expect(document.activeElement).toBe(opener);
});

test("a layer opening under the top one leaves focus in the top one; closing that hands focus down", async () => {
  const store = await workspace();
  await compose();
  await act(async () => store.open("newContact"));
  expect(document.querySelector(".assistant-dialog")!.contains(document.activeElement)).toBe(true);
  await press("Escape");
  expect(document.querySelector(".newcontact")!.contains(document.activeElement)).toBe(true);
});
