// The interface's data layer for page script in the real window: page.mjs bundled into one script
// (with the interface's own bundler) and installed in a WebDriver session.
import { createRequire } from "node:module";

const UI = new URL("../../../ui/", import.meta.url).pathname;
let bundled = null;

async function bundle() {
  const { build } = await import(createRequire(`${UI}package.json`).resolve("rolldown"));
  const { output } = await build({
    input: new URL("./page.mjs", import.meta.url).pathname,
    cwd: UI,
    // The interface's dependencies are installed under ui/.
    resolve: { modules: [`${UI}node_modules`, "node_modules"] },
    transform: {
      define: { "import.meta.env.KITHRA_SUPABASE_URL": '""', "import.meta.env.KITHRA_SUPABASE_ANON_KEY": '""' },
    },
    output: { format: "iife", minify: true },
    write: false,
    logLevel: "silent",
  });
  return output[0].code;
}

/** Installs the data layer in the session's page; call its methods with `call`. */
export async function install(session) {
  bundled ??= await bundle();
  await session.execute(bundled);
  return {
    /** Calls `__kithraDataLayer[method](...args)` in the page; rejects with the page's error. */
    async call(method, ...args) {
      const answer = await session.executeAsync(
        `const done = arguments[arguments.length - 1];
         Promise.resolve()
           .then(() => globalThis.__kithraDataLayer[arguments[0]](...arguments[1]))
           .then((value) => done({ value: value ?? null }), (e) => done({ error: String(e && e.message || e) }));`,
        method,
        args,
      );
      if (answer.error !== undefined) throw new Error(`${method}: ${answer.error}`);
      return answer.value;
    },
  };
}
