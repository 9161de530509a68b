import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { act, type ReactElement } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, expect, test, vi } from "vitest";
import { AppRoot } from "./AppRoot";
import { WaitingScreen } from "../account/WaitingScreen";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

afterEach(() => {
  document.body.innerHTML = "";
});

async function render(element: ReactElement): Promise<HTMLElement> {
  const container = document.createElement("div");
  document.body.append(container);
  const root = createRoot(container);
  await act(async () => root.render(element));
  return container;
}

/** The #root content that index.html shows before any script runs. */
function staticWaitingMarkup(): HTMLElement {
  const html = readFileSync(resolve(import.meta.dirname, "../../index.html"), "utf8");
  // Only the body: parsing the head would make happy-dom try to fetch the style sheets.
  // Whitespace between tags is layout of the file, not of the page.
  const body = html.slice(html.indexOf("<body")).replace(/>\s+</g, "><");
  const doc = new DOMParser().parseFromString(`<!doctype html><html>${body}`, "text/html");
  const root = doc.getElementById("root");
  if (!root) throw new Error("index.html has no #root");
  return root;
}

test("the waiting screen is a spinner centred on the app background, as index.html paints it before any code", async () => {
  const container = await render(<WaitingScreen />);
  const screen = container.firstElementChild;
  expect(screen?.classList.contains("waiting")).toBe(true);
  expect(screen?.classList.contains("app-bg")).toBe(true);
  expect(screen?.querySelector(".spinner")?.getAttribute("role")).toBe("status");
  expect(staticWaitingMarkup().innerHTML).toBe(container.innerHTML);
});

test("outside the desktop host without a session, the sign-in screen appears with no way back to local use", async () => {
  const container = await render(<AppRoot />);
  await vi.waitFor(() => expect(container.querySelector(".login-title")?.textContent).toBe("登录"));
  expect(container.textContent).not.toContain("先本地使用");
});
