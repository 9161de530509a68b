// Every screen, walked once per language: no label, button or heading is cut short at the window's
// first size, and in English and Chinese axe finds nothing serious for a screen reader. Pictures of
// every screen in four of the languages are kept with the results, to be looked at.
import AxeBuilder from "@axe-core/playwright";
import { expect, test } from "@playwright/test";

import { LANGS } from "../src/i18n/langs";
import { deviceIn, SCREENS, show } from "./screens";

test.use({ viewport: { width: 1280, height: 820 }, locale: "zh-CN" });
test.describe.configure({ timeout: 600_000 });

const PICTURED = new Set(["en", "zh", "ja", "de"]);
const AXED = new Set(["en", "zh"]);

// Every language takes minutes (each screen is opened afresh), so an ordinary run checks the
// widest scripts and the pictured ones; KITHRA_E2E_LANGS=all (or a list: "fr,pt") checks others.
const ASKED = process.env.KITHRA_E2E_LANGS ?? "en,zh,ja,de,ru";
const CHECKED = LANGS.filter(({ code }) => ASKED === "all" || ASKED.split(",").includes(code));

/**
 * Texts on screen that do not fit their box: an element holding text of its own whose content is
 * wider than its box, or taller where the overflow is hidden or ends in an ellipsis.
 */
function clippedTexts(): string[] {
  const cut: string[] = [];
  for (const el of document.querySelectorAll<HTMLElement>("body *")) {
    if (el.closest("input, textarea, select, canvas, svg, [aria-hidden=true]")) continue;
    const own = [...el.childNodes].some((n) => n.nodeType === Node.TEXT_NODE && n.textContent!.trim());
    // Boxes drawn to nothing on purpose hold what only screen readers read.
    if (!own || el.getClientRects().length === 0 || (el.clientWidth <= 1 && el.clientHeight <= 1)) continue;
    const style = getComputedStyle(el);
    const hides = style.overflowX !== "visible" || style.textOverflow === "ellipsis";
    const hidesY = style.overflowY !== "visible" || Number(style.webkitLineClamp) > 0;
    const wide = hides && el.scrollWidth > el.clientWidth + 1;
    const tall = hidesY && el.scrollHeight > el.clientHeight + 1;
    // Text spilling out of its button or box is as unreadable as text cut off.
    const spills = el.clientWidth > 0 && el.scrollWidth > el.clientWidth + 1;
    // A scrolling area is not a cut: its content is reached by scrolling.
    const scrolls = /auto|scroll/.test(style.overflowX + style.overflowY);
    if ((wide || tall || spills) && !scrolls)
      cut.push(`${el.tagName.toLowerCase()}.${el.className}: ${el.textContent}`);
  }
  // A field's placeholder is cut where it is wider than the room inside the field.
  const ruler = document.createElement("canvas").getContext("2d")!;
  for (const field of document.querySelectorAll<HTMLInputElement | HTMLTextAreaElement>("[placeholder]")) {
    if (!field.placeholder || field.value || field.getClientRects().length === 0) continue;
    const style = getComputedStyle(field);
    ruler.font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
    const room = field.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    if (ruler.measureText(field.placeholder).width > room + 1) cut.push(`placeholder: ${field.placeholder}`);
  }
  return cut;
}

for (const { code } of CHECKED) {
  const title = AXED.has(code)
    ? "nothing is cut at 1280×820 and axe finds nothing serious"
    : "nothing is cut at 1280×820";
  test(`${title} in ${code}`, async ({ page }, info) => {
    await deviceIn(page, code);
    // Each cut text once, with the first screen it was seen on (the sidebar is on all of them).
    const cut = new Map<string, string>();
    const axed: string[] = [];
    for (const screen of SCREENS) {
      await show(page, screen);
      for (const c of await page.evaluate(clippedTexts)) if (!cut.has(c)) cut.set(c, screen.name);
      if (AXED.has(code)) {
        const { violations } = await new AxeBuilder({ page }).analyze();
        for (const v of violations.filter((v) => v.impact === "serious" || v.impact === "critical")) {
          axed.push(`${screen.name}: ${v.id} (${v.impact}) at ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`);
        }
      }
      if (PICTURED.has(code)) {
        await page.screenshot({ path: info.outputPath(`${code}-${screen.name.replaceAll(" ", "-")}.png`) });
      }
    }
    expect([...cut].map(([text, screen]) => `${screen} → ${text}`)).toEqual([]);
    expect(axed).toEqual([]);
  });
}
