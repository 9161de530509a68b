import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, expect, test } from "vitest";

import { CardDavSync } from "../../data/carddav/cardDavSync";
import type { LocalDataSource } from "../../data/localDataSource";
import { CardDavSection } from "./CardDavSection";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

afterEach(() => {
  document.body.innerHTML = "";
});

// The addresses tried here are refused before any request, so the store is never reached.
const unused = { bridge: null, db: "" } as unknown as LocalDataSource;

async function render() {
  const sync = new CardDavSync({
    source: unused,
    userId: () => "u",
    credentials: null,
    invoke: null,
    changed: () => {},
  });
  const container = document.createElement("div");
  document.body.append(container);
  await act(async () => createRoot(container).render(<CardDavSection sync={sync} encrypted={false} />));
  const field = (label: string) => container.querySelector<HTMLInputElement>(`input[aria-label="${label}"]`)!;
  const type = async (label: string, text: string) => {
    const input = field(label);
    await act(async () => {
      Reflect.set(HTMLInputElement.prototype, "value", text, input);
      input.dispatchEvent(new Event("input", { bubbles: true }));
    });
  };
  const connect = () => [...container.querySelectorAll("button")].find((b) => b.textContent === "连接")!;
  return { container, type, connect };
}

test.each([
  ["http://dav.example.com", "明文 http 只能连本机，请用 https"],
  ["ftp://dav.example.com", "这不是服务器地址"],
])("connecting to %s is refused with the reason in the user's language", async (server, reason) => {
  const p = await render();
  expect(p.container.querySelector("section")!.getAttribute("aria-label")).toBe("手机通讯录（CardDAV）");
  expect(p.connect().disabled).toBe(true);
  await p.type("服务器地址", server);
  await p.type("用户名", "ana");
  expect(p.connect().disabled).toBe(true);
  await p.type("密码（或应用专用密码）", "app-pass");
  expect(p.connect().disabled).toBe(false);
  await act(async () => p.connect().click());
  expect(p.container.querySelector('[role="alert"]')!.textContent).toBe(reason);
  // The form stays, filled in, to correct the address.
  expect(p.container.querySelector<HTMLInputElement>('input[aria-label="用户名"]')!.value).toBe("ana");
});
