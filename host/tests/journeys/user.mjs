// What a user does at a kithra window, through WebDriver: finds things by their visible text or
// label, clicks, types and presses keys, and waits until the window shows what they expect.
// Things are named as XPath expressions, made by the helpers below.

import { pause, WAIT_MS } from "../desktop/harness.mjs";

const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";

// Whether a person could click the element now: it is enabled, nothing finite is still animating
// it or a parent (a dialog sliding in, an overlay fading out), and what lies at its centre is the
// element itself, not something drawn over it. Off screen counts as ready: the driver scrolls.
const READY_TO_CLICK = `const el = arguments[0];
  if (el.disabled) return false;
  const moving = document.getAnimations().some((a) => {
    const t = a.effect && a.effect.target;
    const finite = a.effect && a.effect.getComputedTiming().endTime !== Infinity;
    return a.playState === "running" && finite && t && (t === el || t.contains(el) || el.contains(t));
  });
  if (moving) return false;
  const r = el.getBoundingClientRect();
  const x = r.left + r.width / 2, y = r.top + r.height / 2;
  if (x < 0 || y < 0 || x >= innerWidth || y >= innerHeight) return true;
  const hit = document.elementFromPoint(x, y);
  return !!hit && (hit === el || el.contains(hit) || (el.labels && [...el.labels].some((l) => l.contains(hit))));`;

/** An XPath string literal for any text. */
function lit(text) {
  if (!text.includes('"')) return `"${text}"`;
  if (!text.includes("'")) return `'${text}'`;
  return `concat(${text
    .split('"')
    .map((part) => `"${part}"`)
    .join(`, '"', `)})`;
}

const CLICKABLE = `(self::button or @role="button" or @role="menuitem" or @role="menuitemradio" or @role="checkbox")`;

/** A button or menu entry by its visible text or its label. */
export const button = (name, within = "") =>
  `${within}//*[${CLICKABLE} and (normalize-space(.)=${lit(name)} or @aria-label=${lit(name)})]`;
/** A button whose visible text starts with `start`. */
export const buttonStarting = (start, within = "") =>
  `${within}//*[${CLICKABLE} and starts-with(normalize-space(.), ${lit(start)})]`;
/** A button whose visible text contains `part` (one that shows more, such as an icon or a state). */
export const buttonWith = (part, within = "") =>
  `${within}//*[${CLICKABLE} and contains(normalize-space(.), ${lit(part)})]`;
/** A text field by its label, its caption or its placeholder. */
export const field = (name, within = "") =>
  `${within}//*[(self::input or self::textarea) and (@aria-label=${lit(name)} or @placeholder=${lit(name)})] | ` +
  `${within}//label[.//*[normalize-space(text())=${lit(name)}]]//*[self::input or self::textarea]`;
/** An element whose own text is exactly `text`. */
export const text = (t, within = "") => `${within}//*[normalize-space(text())=${lit(t)}]`;
/** An element whose own text contains `t`. */
export const textContaining = (t, within = "") => `${within}//*[contains(text(), ${lit(t)})]`;
export const dialog = (name) => `//*[@role="dialog" and @aria-label=${lit(name)}]`;
/** A row of the people list, by the contact's name. */
export const row = (name) => `//*[@role="row"][.//*[normalize-space(text())=${lit(name)}]]`;
/** The toast, by its whole text ("✓ " or "⚠ " and the message). */
export const toast = (t) => `//*[@role="status" and normalize-space(.)=${lit(t)}]`;
export const anyToast = `//*[@role="status"]`;

export const KEYS = {
  tab: "\uE004",
  enter: "\uE007",
  escape: "\uE00C",
  backspace: "\uE003",
  control: "\uE009",
};

export function user(session) {
  const ref = (id) => ({ [ELEMENT]: id });

  /** The first element of `xpath` that is shown, or null. */
  async function shown(xpath) {
    const found = await session.execute(
      `const it = document.evaluate(arguments[0], document, null, XPathResult.ORDERED_NODE_SNAPSHOT_TYPE, null);
       for (let i = 0; i < it.snapshotLength; i++) {
         const el = it.snapshotItem(i);
         if (el.getClientRects().length > 0 && getComputedStyle(el).visibility !== "hidden") return el;
       }
       return null;`,
      xpath,
    );
    return found ? found[ELEMENT] : null;
  }

  async function until(check, what, waitMs = WAIT_MS) {
    const end = Date.now() + waitMs;
    let last;
    for (;;) {
      last = await check();
      if (last) return last;
      if (Date.now() > end) break;
      await pause(100);
    }
    throw new Error(`${session.label ?? "kithra"}: waited in vain for ${what}`);
  }

  const see = (xpath) => until(() => shown(xpath), xpath);
  const readText = async (id) => (await session.execute("return arguments[0].innerText", ref(id))).trim();

  return {
    session,
    see,
    /** Whether the window shows it now. */
    shows: async (xpath) => (await shown(xpath)) !== null,
    /** Waits until nothing of `xpath` is shown. */
    gone: (xpath) => until(async () => (await shown(xpath)) === null, `${xpath} to go`),
    async click(xpath) {
      // Something may still cover it between the look and the click (a toast sliding in): look again.
      await until(async () => {
        const el = await shown(xpath);
        if (!el || !(await session.execute(READY_TO_CLICK, ref(el)))) return false;
        try {
          await session.post(`/element/${el}/click`, {});
          return true;
        } catch (error) {
          if (/intercepted|stale|not interactable/i.test(error.message)) return false;
          throw error;
        }
      }, `${xpath} to be enabled and uncovered`);
    },
    /**
     * Types `value` over what the field holds, as a user does: select all, then the keys. (Clearing
     * it through WebDriver would leave the field, which saves fields that save when left.)
     */
    async type(xpath, value) {
      // The second Control lets go of the first.
      const selectAll = `${KEYS.control}a${KEYS.control}`;
      // A field that is drawn but not yet listening (its form still starting) drops the keys; a
      // person would see that and type again, and so does this.
      let typed = false;
      await until(
        async () => {
          const id = await see(xpath);
          const holds = () => session.execute("return arguments[0].value", ref(id));
          if (!typed || (await holds()) !== value) {
            await session.post(`/element/${id}/value`, { text: selectAll + (value || KEYS.backspace) });
            typed = true;
          }
          return until(async () => (await holds()) === value, "", 2000).catch(() => false);
        },
        `${xpath} to hold ${JSON.stringify(value)}`,
      );
    },
    /** Keys pressed in the focused element. */
    async press(...keys) {
      const actions = keys.flatMap((value) => [
        { type: "keyDown", value },
        { type: "keyUp", value },
      ]);
      await session.post("/actions", { actions: [{ type: "key", id: "keyboard", actions }] });
    },
    /** The text the element shows, trimmed. */
    read: async (xpath) => readText(await see(xpath)),
    /** What the field holds. */
    value: async (xpath) => session.execute("return arguments[0].value", ref(await see(xpath))),
    /** Waits until the element shows `expected`. */
    async readsAs(xpath, expected, waitMs = WAIT_MS) {
      let last = null;
      try {
        await until(
          async () => {
            const el = await shown(xpath);
            last = el && (await readText(el));
            return last === expected;
          },
          "",
          waitMs,
        );
      } catch {
        throw new Error(`${xpath} reads ${JSON.stringify(last)}, not ${JSON.stringify(expected)}`);
      }
    },
    /** A picture of the window, as PNG bytes. */
    async screenshot() {
      return Buffer.from(await session.get("/screenshot"), "base64");
    },
    /** Waits until `check` answers something true. */
    until,
  };
}
