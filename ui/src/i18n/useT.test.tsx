import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, expect, test } from "vitest";
import { setLang } from "./store";
import { useT } from "./useT";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

afterEach(() => {
  document.body.innerHTML = "";
  localStorage.clear();
});

function Nav() {
  const { t, lang } = useT();
  return (
    <span lang={lang}>
      {t("nav.contacts")} · {t("contacts.total", { n: 2 })}
    </span>
  );
}

test("a rendered component follows setLang at once", async () => {
  act(() => setLang("zh"));
  const container = document.createElement("div");
  document.body.append(container);
  const root = createRoot(container);
  await act(async () => root.render(<Nav />));
  expect(container.innerHTML).toBe('<span lang="zh">人脉 · 共 2 位</span>');
  act(() => setLang("en"));
  expect(container.innerHTML).toBe('<span lang="en">People · 2 contacts</span>');
  act(() => setLang("zh-TW"));
  expect(container.textContent).toBe("人脈 · 共 2 位");
  act(() => root.unmount());
});
