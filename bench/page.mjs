// Page benchmarks run their measuring script inside the window. This is what every such script is
// written with there, and the runner that sends one over WebDriver and brings back its answer.

/** Runs in the page (it is sent as text): the waits and lookups of a page benchmark. */
export function pageTools() {
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  return {
    sleep,
    /** The first timer after the next animation frame: by then that frame has been painted. */
    painted: () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0))),
    /** The first truthy answer of `test`, asked every 5 ms; `detail()` is added to a failure. */
    async until(what, test, { tries = 12000, detail = () => "" } = {}) {
      for (let i = 0; i < tries; i++) {
        const found = test();
        if (found) return found;
        await sleep(5);
      }
      throw new Error(`never found: ${what}${detail()}`);
    },
    /** A button by its text. */
    button: (text, within = document) =>
      [...within.querySelectorAll("button")].find((b) => b.textContent.trim() === text),
  };
}

/**
 * Runs `fn(args, tools, ...helpers)` in the page, where `tools` is `pageTools()` and `helpers` are
 * further page functions; answers what it answers and throws what it threw.
 */
export async function inPage(session, fn, args, ...helpers) {
  const extra = helpers.map((h) => `, ${h.toString()}`).join("");
  const script = `const done = arguments[arguments.length - 1];
    (${fn.toString()})(arguments[0], (${pageTools.toString()})()${extra})
      .then(done, (e) => done({ failed: String(e) + "\\n" + (e && e.stack) }));`;
  const out = await session.executeAsync(script, args);
  if (out?.failed) throw new Error(out.failed);
  return out;
}
