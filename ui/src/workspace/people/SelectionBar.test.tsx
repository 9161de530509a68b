import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, expect, test, vi } from "vitest";

import type { Category } from "../../data/records";
import { SelectionBar } from "./SelectionBar";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

afterEach(() => {
  document.body.innerHTML = "";
});

const TAG: Category = {
  id: "t-new",
  user_id: "u",
  name: "新标签",
  color: "#4aa3df",
  sort: 1,
  preset_key: "",
  created_at: "",
  updated_at: "",
  deleted_at: null,
};

test.each([
  ["kept", false, ["t-new"]],
  ["cancelled while the tag is being created", true, []],
])(
  "a new tag made from the bar, the bar %s (taken away: %s): the selection goes under %j",
  async (_, cancel, assigned) => {
    let answer: (tag: Category) => void = () => {};
    const onCreate = vi.fn(() => new Promise<Category | null>((resolve) => (answer = resolve)));
    const onAssign = vi.fn();
    const container = document.createElement("div");
    document.body.append(container);
    const root = createRoot(container);
    const bar = () => (
      <SelectionBar
        count={2}
        categories={[]}
        catColor={{}}
        onAssign={onAssign}
        onCreate={onCreate}
        onCancel={() => {}}
      />
    );
    await act(async () => root.render(bar()));
    const click = (selector: string) => act(async () => container.querySelector<HTMLElement>(selector)!.click());
    await click(".tag-pill");
    await click(".tag-new");
    const field = container.querySelector<HTMLInputElement>(".tag-form-name")!;
    await act(async () => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(field, "新标签");
      field.dispatchEvent(new Event("input", { bubbles: true }));
    });
    await click(".tag-form-create");
    expect(onCreate).toHaveBeenCalledWith("新标签", expect.any(String));
    // Cancelling takes the bar away, as the people view does when its selection empties.
    if (cancel) await act(async () => root.render(<></>));
    await act(async () => answer(TAG));
    expect(onAssign.mock.calls.map(([id]) => id)).toEqual(assigned);
  },
);
