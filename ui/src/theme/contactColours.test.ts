import { describe, expect, test } from "vitest";

import { DEFAULT_TAG_COLOR } from "../data/tagColor";
import { TAG_PALETTE } from "../workspace/tags/tagRules";
import { catColorMap, contactColor, strengthColor, tint } from "./contactColours";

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
