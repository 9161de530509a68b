import { describe, expect, test } from "vitest";

import type { Category } from "../../data/records";
import {
  catColorMap,
  contactColor,
  DEFAULT_TAG_COLOR,
  nextSort,
  pillLook,
  renamedTo,
  strengthColor,
  TAG_PALETTE,
  tagCounts,
  tagDisplayName,
  tint,
} from "./tagRules";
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

describe("colours", () => {
  test.each([
    [100, "#e0504f"],
    [75, "#e0504f"],
    [74, "#d48a20"],
    [50, "#d48a20"],
    [49, "#4aa3df"],
    [0, "#4aa3df"],
  ])("strength %i → %s", (s, colour) => expect(strengthColor(s)).toBe(colour));

  test("a contact takes its known tag's colour, else its strength colour", () => {
    const catColor = { t1: "#5856d6", t2: "rgb(1 2 3)" };
    expect(contactColor({ category_id: "t1", strength: 90 }, catColor)).toBe("#5856d6");
    expect(contactColor({ category_id: "t2", strength: 90 }, catColor)).toBe("rgb(1 2 3)");
    expect(contactColor({ category_id: "gone", strength: 60 }, catColor)).toBe("#d48a20");
    expect(contactColor({ category_id: null, strength: 10 }, catColor)).toBe("#4aa3df");
    expect(DEFAULT_TAG_COLOR).toBe("#5856d6");
  });

  test("the colour map holds only #rrggbb colours: anything else becomes the default colour", () => {
    const map = catColorMap([
      { id: "ok", color: "#34C759" },
      { id: "url", color: "url(https://colour.example.test/dot.png)" },
      { id: "named", color: "red" },
    ]);
    expect(map).toEqual({ ok: "#34c759", url: DEFAULT_TAG_COLOR, named: DEFAULT_TAG_COLOR });
    expect(TAG_PALETTE[4]).toBe(DEFAULT_TAG_COLOR);
  });

  test("tints mix any colour a device stored instead of appending an alpha", () => {
    expect(tint("#5856d6", 14)).toBe("color-mix(in srgb, #5856d6 14%, transparent)");
    expect(tint("hsl(10 50% 50%)", 20)).toBe("color-mix(in srgb, hsl(10 50% 50%) 20%, transparent)");
  });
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
