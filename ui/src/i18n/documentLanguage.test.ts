import { afterEach, expect, test } from "vitest";
import { followDocumentLanguage } from "./documentLanguage";
import { setLang } from "./store";

afterEach(() => {
  setLang("zh");
  localStorage.clear();
  document.body.innerHTML = "";
});

test("the page declares the language it speaks and names the waiting spinner in it, following every change", () => {
  document.body.innerHTML =
    '<div id="root"><div class="waiting app-bg" aria-busy="true"><div class="spinner" role="status" aria-label="正在加载"></div></div></div>';
  const spinner = document.querySelector("[role='status']")!;
  setLang("zh");
  const stop = followDocumentLanguage();
  expect([document.documentElement.lang, spinner.getAttribute("aria-label")]).toEqual(["zh-CN", "正在加载"]);
  setLang("ja");
  expect([document.documentElement.lang, spinner.getAttribute("aria-label")]).toEqual(["ja", "読み込み中"]);
  setLang("zh-TW");
  expect([document.documentElement.lang, spinner.getAttribute("aria-label")]).toEqual(["zh-TW", "正在載入"]);
  stop();
  setLang("en");
  expect(document.documentElement.lang).toBe("zh-TW");
});
