import { expect, test, type Page } from "@playwright/test";

const MIXED = "Kithra 关系网络 2026";

/**
 * The page as it stands before the interface's code runs (the static waiting screen with the
 * theme), so that only the text a test adds asks for fonts.
 */
async function openWithoutInterface(page: Page) {
  await page.route(/\/assets\/index-[^/]*\.js$/, (route) => route.abort());
  await page.goto("/");
}

/** Adds a line of mixed Latin and Chinese text and waits until its fonts have loaded. */
async function showMixedLine(page: Page) {
  await page.evaluate(async (text) => {
    const line = document.createElement("p");
    line.id = "mix";
    line.textContent = text;
    document.body.append(line);
    void line.offsetWidth; // lay it out so its fonts start loading
    await document.fonts.ready;
  }, MIXED);
}

/**
 * The woff2 files a browser must fetch to draw `text` at weight 400, worked out from the
 * @font-face rules the page has: for each character, the first family in the stack with a
 * face whose unicode-range covers it.
 */
function facesNeeded(page: Page, text: string): Promise<string[]> {
  return page.evaluate((text) => {
    const stack = ["Inter", "Noto Sans SC"];
    const faces: { family: string; ranges: [number, number][]; woff2: string }[] = [];
    for (const sheet of Array.from(document.styleSheets)) {
      for (const rule of Array.from(sheet.cssRules)) {
        if (!(rule instanceof CSSFontFaceRule)) continue;
        const style = rule.style;
        if (style.getPropertyValue("font-weight") !== "400") continue;
        const url = /url\("?([^")]+\.woff2)"?\)/.exec(style.getPropertyValue("src"))?.[1];
        if (!url) continue;
        const ranges = style
          .getPropertyValue("unicode-range")
          .split(",")
          .map((part): [number, number] => {
            const [lo, hi = lo] = part.trim().replace(/^U\+/i, "").split("-") as [string, string?];
            return [parseInt(lo.replace(/\?/g, "0"), 16), parseInt(hi.replace(/\?/g, "F"), 16)];
          });
        faces.push({
          family: style.getPropertyValue("font-family").replace(/["']/g, ""),
          ranges,
          woff2: new URL(url, sheet.href ?? location.href).pathname,
        });
      }
    }
    const needed = new Set<string>();
    for (const char of text) {
      const code = char.codePointAt(0)!;
      for (const family of stack) {
        const covering = faces.filter(
          (f) => f.family === family && f.ranges.some(([lo, hi]) => code >= lo && code <= hi),
        );
        covering.forEach((f) => needed.add(f.woff2));
        if (covering.length > 0) break;
      }
    }
    return [...needed].sort();
  }, text);
}

test("Latin and digits draw in Inter, Chinese in Noto Sans SC, and nothing else", async ({ page }) => {
  await openWithoutInterface(page);
  await showMixedLine(page);

  const cdp = await page.context().newCDPSession(page);
  await cdp.send("DOM.enable");
  await cdp.send("CSS.enable");
  const { root } = await cdp.send("DOM.getDocument");
  const { nodeId } = await cdp.send("DOM.querySelector", { nodeId: root.nodeId, selector: "#mix" });

  const fontsUsed = async () => {
    const { fonts } = await cdp.send("CSS.getPlatformFontsForNode", { nodeId });
    return fonts
      .map(({ familyName, isCustomFont, glyphCount }) => ({ familyName, isCustomFont, glyphCount }))
      .sort((a, b) => a.familyName.localeCompare(b.familyName));
  };
  // "Kithra", two spaces and "2026" are Latin; the four Han characters are not. The names are
  // the ones inside the files: the woff2 slices of Noto Sans SC call themselves "Noto Sans SC
  // Thin" whatever their weight (the weight actually fetched is checked below).
  await expect.poll(fontsUsed).toEqual([
    { familyName: "Inter", isCustomFont: true, glyphCount: 12 },
    { familyName: expect.stringMatching(/^Noto Sans SC( Thin)?$/), isCustomFont: true, glyphCount: 4 },
  ]);
});

test("only the font subsets the text needs are fetched", async ({ page }) => {
  const fetched: string[] = [];
  page.on("request", (request) => {
    const path = new URL(request.url()).pathname;
    if (/\.woff2?$/.test(path)) fetched.push(path);
  });

  await openWithoutInterface(page);
  await page.evaluate(() => document.fonts.ready);
  expect(fetched, "the waiting screen has no text to draw").toEqual([]);

  await showMixedLine(page);
  const expected = await facesNeeded(page, MIXED);

  expect([...new Set(fetched)].sort()).toEqual(expected);
  expect(expected.some((path) => /\/inter-latin-400-normal[^/]*\.woff2$/.test(path))).toBe(true);
  expect(expected.filter((path) => /\/noto-sans-sc-\d+-400-normal/.test(path)).length).toBeGreaterThan(0);
  expect(fetched.filter((path) => path.endsWith(".woff"))).toEqual([]);
  expect(fetched.filter((path) => /cyrillic|greek|vietnamese/.test(path))).toEqual([]);
  expect(new Set(fetched).size).toBeLessThan(6);
});
