import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, expect, test } from "vitest";
import { AppRoot } from "./AppRoot";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

afterEach(() => {
  document.body.innerHTML = "";
});

async function renderAppRoot(): Promise<HTMLElement> {
  const container = document.createElement("div");
  document.body.append(container);
  const root = createRoot(container);
  await act(async () => root.render(<AppRoot />));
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

test("AppRoot shows the waiting screen: a spinner centred on the app background", async () => {
  const container = await renderAppRoot();
  const screen = container.firstElementChild;
  expect(screen?.classList.contains("waiting")).toBe(true);
  expect(screen?.classList.contains("app-bg")).toBe(true);
  const spinner = screen?.querySelector(".spinner");
  expect(spinner).not.toBeNull();
  expect(spinner?.getAttribute("role")).toBe("status");
});

test("index.html paints the same waiting screen before the code starts", async () => {
  const container = await renderAppRoot();
  expect(staticWaitingMarkup().innerHTML).toBe(container.innerHTML);
});
