import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, expect, test } from "vitest";

import { readCsv } from "./csvImport";
import { guessedColumns } from "./csvLayouts";
import type { Skipped } from "../../cards/importRow";
import { LISTED_SKIPPED, SkippedList } from "./SkippedList";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

afterEach(() => {
  document.body.innerHTML = "";
});

async function shown(skipped: Skipped[]) {
  const container = document.createElement("div");
  document.body.append(container);
  await act(async () => createRoot(container).render(<SkippedList skipped={skipped} />));
  return [...container.querySelectorAll("p, li")].map((e) => e.textContent);
}

test.each<[Skipped, string]>([
  [
    { line: 8, reason: "line", text: "THIS LINE HAS NO COLON" },
    "第 8 行：名片中有一行无法读取（THIS LINE HAS NO COLON），整张名片未导入",
  ],
  [{ line: 1, reason: "end", text: "" }, "第 1 行：名片缺少结尾的 END:VCARD，未导入"],
  [{ line: 4, reason: "outside", text: "hello" }, "第 4 行：名片之外的文字（hello），已忽略"],
  [{ line: 3, reason: "fields", text: "3/2" }, "第 3 行：单元格比表头多（3/2），此行未导入"],
  [{ line: 3, reason: "quote", text: 'Ned,"Oh' }, '第 3 行：引号没有闭合（Ned,"Oh），此行未导入'],
  [{ line: 9, reason: "noname", text: "" }, "第 9 行：没有姓名，未导入"],
])("%j reads: %s", async (skipped, text) => {
  expect(await shown([skipped])).toEqual(["有 1 项未导入：", text]);
});

test("a long list names the first ones and counts the rest; an empty one shows nothing", async () => {
  const many = Array.from({ length: LISTED_SKIPPED + 5 }, (_, i): Skipped => ({
    line: i + 1,
    reason: "noname",
    text: "",
  }));
  const texts = await shown(many);
  expect(texts[0]).toBe(`有 ${LISTED_SKIPPED + 5} 项未导入：`);
  expect(texts).toHaveLength(LISTED_SKIPPED + 2);
  expect(texts.at(-1)).toBe("……另有 5 项未列出");
  expect(await shown([])).toEqual([]);
});

test("the columns still as guessed are named with their headers; a column the user changed is not", () => {
  const read = readCsv("First Name,Last Name,Employer,Mail\nAnn,Lee,Acme,a@x.org\n");
  if (!read.ok) throw new Error(read.error.detail);
  const { headers, map } = read.table;
  expect(guessedColumns(headers, map, map)).toEqual([
    { field: "name", headers: ["First Name", "Last Name"] },
    { field: "company", headers: ["Employer"] },
    { field: "email", headers: ["Mail"] },
  ]);
  expect(guessedColumns(headers, map, { ...map, company: [3] }).map((g) => g.field)).toEqual(["name", "email"]);
});
