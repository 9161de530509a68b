import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, expect, test } from "vitest";

import { AccountMenu } from "./AccountMenu";
import { WorkspaceStore, type Session, type SignOutScope } from "./store";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

afterEach(() => {
  document.body.innerHTML = "";
});

/** The account menu over a store that records the sign-outs it asks for, opened. */
async function openMenu(session: Session | null) {
  const signOuts: SignOutScope[] = [];
  const store = new WorkspaceStore(
    {
      createDataSource: () => Promise.reject(new Error("no data source in this test")),
      isDesktopHost: () => true,
      fallbackReason: () => null,
      deviceId: "dev-1",
      signOut: (scope) => signOuts.push(scope),
    },
    session,
  );
  const container = document.createElement("div");
  document.body.append(container);
  await act(async () => createRoot(container).render(<AccountMenu store={store} />));
  await act(async () => container.querySelector<HTMLButtonElement>(".account-badge")!.click());
  const items = () => [...container.querySelectorAll<HTMLButtonElement>('[role="menuitem"]')];
  return { store, signOuts, items };
}

test.each<[label: string, scope: SignOutScope]>([
  ["退出登录", "local"],
  ["在所有设备上退出登录", "global"],
])("%s closes the menu and signs out with scope %s", async (label, scope) => {
  const { store, signOuts, items } = await openMenu({ id: "acc", email: "li@example.com" });
  expect(items().map((b) => b.textContent)).toEqual(["退出登录", "在所有设备上退出登录"]);
  await act(async () =>
    items()
      .find((b) => b.textContent === label)!
      .click(),
  );
  expect(signOuts).toEqual([scope]);
  expect(store.getState().layers).toEqual([]);
});

test("in local use the menu offers only signing in", async () => {
  const { signOuts, items } = await openMenu(null);
  expect(items().map((b) => b.textContent)).toEqual(["登录 / 注册"]);
  await act(async () => items()[0]!.click());
  expect(signOuts).toEqual([]);
});
