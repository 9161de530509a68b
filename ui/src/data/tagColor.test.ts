import { expect, test } from "vitest";

import { DEFAULT_TAG_COLOR, tagColor, withTagColor } from "./tagColor";

test.each<[unknown, string]>([
  ["#5856d6", "#5856d6"],
  ["#C9953A", "#c9953a"],
  ["url(https://colour.example.test/dot.png)", DEFAULT_TAG_COLOR],
  ["#5856d6;background:url(https://colour.example.test/dot.png)", DEFAULT_TAG_COLOR],
  ["#5856d6 url(x)", DEFAULT_TAG_COLOR],
  ["#5856d6\n", DEFAULT_TAG_COLOR],
  [" #5856d6", DEFAULT_TAG_COLOR],
  ["#fff", DEFAULT_TAG_COLOR],
  ["#5856d6ff", DEFAULT_TAG_COLOR],
  ["#gggggg", DEFAULT_TAG_COLOR],
  ["red", DEFAULT_TAG_COLOR],
  ["rgb(1 2 3)", DEFAULT_TAG_COLOR],
  ["var(--gold)", DEFAULT_TAG_COLOR],
  ["", DEFAULT_TAG_COLOR],
  [null, DEFAULT_TAG_COLOR],
  [undefined, DEFAULT_TAG_COLOR],
  [0x5856d6, DEFAULT_TAG_COLOR],
])("the colour %j is drawn as %s", (value, drawn) => {
  expect(tagColor(value)).toBe(drawn);
});

test("a row or patch keeps everything but an unsafe colour; one without a colour is left as it is", () => {
  expect(withTagColor({ id: "t", name: "客户", color: "url(x)" })).toEqual({
    id: "t",
    name: "客户",
    color: DEFAULT_TAG_COLOR,
  });
  const rename = { name: "新名" };
  expect(withTagColor(rename)).toBe(rename);
});
