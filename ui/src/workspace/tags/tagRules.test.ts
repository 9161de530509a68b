import { describe, expect, test } from "vitest";

import type { Category } from "../../data/records";
import { nextSort, pillLook, renamedTo, tagCounts, tagDisplayName } from "./tagRules";
import { translate, type MessageKey, type MessageValues } from "../../i18n";

const zh = (key: MessageKey, values?: MessageValues) => translate("zh", key, values);
const en = (key: MessageKey, values?: MessageValues) => translate("en", key, values);

describe("tag display name", () => {
  test.each([
    [{ name: "球友", preset_key: "core" }, "球友"],
    [{ name: "", preset_key: "core" }, "核心"],
    [{ name: null, preset_key: "strong" }, "强"],
    [{ name: "", preset_key: "medium" }, "中"],
    [{ name: "", preset_key: "weak" }, "弱"],
    [{ name: "", preset_key: "normal" }, "普通"],
    [{ name: "", preset_key: "" }, "未命名"],
    [{ name: "", preset_key: "vip" }, "未命名"],
    [{ name: "", preset_key: "constructor" }, "未命名"],
  ])("%j → %s", (tag, shown) => expect(tagDisplayName(tag, zh)).toBe(shown));

  test.each([
    [{ name: "Golf", preset_key: "core" }, "Golf"],
    [{ name: "", preset_key: "core" }, "Core"],
    [{ name: null, preset_key: "weak" }, "Weak"],
    [{ name: "", preset_key: "vip" }, "Unnamed"],
  ])("in English %j → %s", (tag, shown) => expect(tagDisplayName(tag, en)).toBe(shown));
});

describe("tag operations", () => {
  test.each([
    [[], 1],
    [[1, 5, 3], 6],
    [[-2, -1], 1],
    [[0], 1],
  ])("tags of sort %j → the next gets %i", (sorts, next) =>
    expect(nextSort(sorts.map((sort) => ({ sort })))).toBe(next),
  );

  test.each([
    [{ name: "", preset_key: "core" }, "核心", null],
    [{ name: "", preset_key: "core" }, "  ", null],
    [{ name: "", preset_key: "core" }, " 亲友 ", "亲友"],
    [{ name: "客户", preset_key: "" }, "客户 ", null],
    [{ name: "", preset_key: "" }, "未命名", null],
  ])("%j renamed to %j saves %j", (tag, text, saved) => expect(renamedTo(tag, text, zh)).toBe(saved));

  test("a preset's name as shown in English is no rename either", () => {
    expect(renamedTo({ name: "", preset_key: "core" }, "Core", en)).toBeNull();
    expect(renamedTo({ name: "", preset_key: "core" }, "核心", en)).toBe("核心");
  });

  test("a pill shows nothing chosen, a tag that is not loaded, or the tag", () => {
    const tag = { id: "t1", name: "客户" } as Category;
    expect(pillLook(null, [tag])).toEqual({ kind: "none" });
    expect(pillLook("gone", [tag])).toEqual({ kind: "missing" });
    expect(pillLook("t1", [tag])).toEqual({ kind: "tag", tag });
  });

  test("counts leave out untagged contacts and tags nobody carries", () => {
    const tagged = (category_id: string | null) => ({ category_id });
    expect(tagCounts([tagged("a"), tagged(null), tagged("a"), tagged("b")])).toEqual({ a: 2, b: 1 });
  });
});
