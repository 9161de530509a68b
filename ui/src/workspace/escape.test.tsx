// One Escape closes the topmost layer only: never the contact panel behind a dialog (the
// workspace's own Escape), never a dialog under the palette.
import { act, type ReactNode } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, expect, test } from "vitest";

import { newContactRecord } from "../data/records";
import { AssistantDialog } from "./assistant/AssistantDialog";
import { MergeDialog } from "./duplicates/MergeDialog";
import { NewContactDialog } from "./newcontact/NewContactDialog";
import { PaletteBox } from "./palette/PaletteBox";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

afterEach(() => {
  document.body.innerHTML = "";
});

const ann = newContactRecord({ id: "a", user_id: "u", name: "Ann", created_at: "2026-01-01T00:00:00.000Z" });
const ann2 = newContactRecord({ id: "b", user_id: "u", name: "Ann", created_at: "2026-02-01T00:00:00.000Z" });
const never = () => new Promise<never>(() => {});

test.each<[string, (closed: string[]) => ReactNode]>([
  [
    "the new-contact dialog",
    (closed) => <NewContactDialog onClose={() => closed.push("dialog")} onCreate={() => {}} />,
  ],
  [
    "the merge dialog",
    (closed) => (
      <MergeDialog pair={["a", "b"]} contacts={[ann, ann2]} onMerge={() => {}} onClose={() => closed.push("dialog")} />
    ),
  ],
  [
    "the palette over the assistant",
    (closed) => (
      <>
        <AssistantDialog contact={ann} ask={never} onClose={() => closed.push("assistant")} />
        <PaletteBox
          contacts={[ann]}
          catColor={{}}
          commands={[]}
          onSelectContact={() => {}}
          onClose={() => closed.push("dialog")}
        />
      </>
    ),
  ],
])("Escape in %s closes it and nothing behind it", async (_, layers) => {
  const closed: string[] = [];
  // The workspace's own Escape, which closes the contact panel, listens on the window.
  const workspace = (e: KeyboardEvent) => e.key === "Escape" && closed.push("panel");
  window.addEventListener("keydown", workspace);
  const container = document.createElement("div");
  document.body.append(container);
  await act(async () => createRoot(container).render(layers(closed)));
  const target = document.activeElement ?? document.body;
  await act(async () => void target.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })));
  window.removeEventListener("keydown", workspace);
  expect(closed).toEqual(["dialog"]);
});
