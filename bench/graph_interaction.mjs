#!/usr/bin/env node
// How the constellation answers a hand, in the real window: 300 contacts, the graph turning.
//
//   graph.interaction_300  the 95th percentile of the intervals between frames (ms) while a node is
//                          dragged, then the view panned, then zoomed in and out with the wheel.
//                          Its baseline is the same measure over the same time with nobody touching
//                          the window: what the display's refresh and the machine allow at all
//
// The pointer moves through WebDriver as a mouse does; the wheel turns are wheel events on the
// canvas (the driver has no wheel). Frame intervals are the page's own animation frame times.
// Each run starts a fresh window on a fresh home; medians of --runs.
//
// usage: node bench/graph_interaction.mjs [--runs N] [--results FILE]   (needs a display)
import { pause, startSession, waitUntil } from "../host/tests/desktop/harness.mjs";
import { homeWithNetwork, readyAt } from "./network.mjs";
import { benchOptions, median, mergeResults, met } from "./results.mjs";

const { runs: RUNS, results: RESULTS } = benchOptions(5);
const TARGET_MS = 20;

const p95 = (xs) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * 0.95))];
const r1 = (x) => Math.round(x * 10) / 10;

/** Runs in the page: the brightest spots of the canvas away from the centre, in viewport pixels. */
const BRIGHT_SPOTS = `
  const c = document.querySelector('[data-testid="graph-canvas"]');
  const r = c.getBoundingClientRect();
  const k = c.width / r.width;
  const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
  const cx = c.width / 2, cy = c.height / 2, spots = [];
  for (let y = 0; y < c.height; y += 3) for (let x = 0; x < c.width; x += 3) {
    const far = Math.hypot(x - cx, y - cy) / k;
    if (far < 90 || far > 320) continue;
    const i = 4 * (y * c.width + x);
    spots.push([d[i] + d[i + 1] + d[i + 2], r.left + x / k, r.top + y / k]);
  }
  spots.sort((a, b) => b[0] - a[0]);
  return spots.slice(0, 40).map(([, x, y]) => [Math.round(x), Math.round(y)]);`;

/** Starts counting frames in the page; `stopFrames` answers the intervals since. */
const START_FRAMES = `
  window.__intervals = [];
  window.__counting = true;
  let last = null;
  const tick = (t) => {
    if (last !== null) window.__intervals.push(t - last);
    last = t;
    if (window.__counting) requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);`;
const STOP_FRAMES = `window.__counting = false; return window.__intervals;`;

const pointer = (actions) => ({
  actions: [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions }],
});

/** A press at (x, y), a move of (dx, dy) in `steps` steps over `ms`, and a release. */
function dragPath(x, y, dx, dy, steps, ms) {
  const moves = [];
  for (let i = 1; i <= steps; i++) {
    moves.push({
      type: "pointerMove",
      origin: "viewport",
      x: Math.round(x + (dx * i) / steps),
      y: Math.round(y + (dy * i) / steps),
      duration: Math.round(ms / steps),
    });
  }
  return [
    { type: "pointerMove", origin: "viewport", x, y, duration: 0 },
    { type: "pointerDown", button: 0 },
    ...moves,
    { type: "pointerUp", button: 0 },
  ];
}

async function once() {
  const { home, env } = await homeWithNetwork(300);
  const session = await startSession(env);
  try {
    await readyAt(session);
    await waitUntil(
      () => session.execute(`return !!document.querySelector('[data-testid="graph-canvas"]')`),
      "the graph",
    );
    await waitUntil(() => session.execute("return document.hasFocus()"), "the window to have the focus");
    // Past the start: the first layout and images are made.
    await pause(3000);

    // A node to drag: a bright spot the pointer turns into a hand over.
    let node = null;
    for (const [x, y] of await session.execute(BRIGHT_SPOTS)) {
      await session.post("/actions", pointer([{ type: "pointerMove", origin: "viewport", x, y, duration: 0 }]));
      await pause(120);
      if (
        (await session.execute(`return document.querySelector('[data-testid="graph-canvas"]').style.cursor`)) ===
        "pointer"
      ) {
        node = [x, y];
        break;
      }
    }
    if (!node) throw new Error("no node found under the pointer");
    const box = await session.execute(
      `const r = document.querySelector('[data-testid="graph-canvas"]').getBoundingClientRect(); return [r.left, r.top, r.width, r.height];`,
    );
    await session.post(
      "/actions",
      pointer([
        {
          type: "pointerMove",
          origin: "viewport",
          x: Math.round(box[0] + 20),
          y: Math.round(box[1] + 20),
          duration: 0,
        },
      ]),
    );

    // Nobody touching it, as long as the hand will take.
    await session.execute(START_FRAMES);
    await pause(4500);
    const rest = await session.execute(STOP_FRAMES);

    await session.execute(START_FRAMES);
    // The node dragged outwards and round, the view panned from an empty corner, then the wheel.
    await session.post("/actions", pointer(dragPath(node[0], node[1], 90, -60, 30, 1500)));
    const corner = [Math.round(box[0] + 40), Math.round(box[1] + box[3] - 40)];
    await session.post("/actions", pointer(dragPath(corner[0], corner[1], 160, -100, 30, 1500)));
    await session.executeAsync(
      `const done = arguments[arguments.length - 1];
       const c = document.querySelector('[data-testid="graph-canvas"]');
       const r = c.getBoundingClientRect();
       let i = 0;
       const turn = () => {
         const deltaY = i < 10 ? -120 : 120;
         c.dispatchEvent(new WheelEvent("wheel", { deltaY, clientX: r.left + r.width / 2, clientY: r.top + r.height / 2, bubbles: true, cancelable: true }));
         if (++i < 20) setTimeout(turn, 75); else done();
       };
       turn();`,
    );
    const busy = await session.execute(STOP_FRAMES);
    return { busy: p95(busy), rest: p95(rest), frames: busy.length };
  } finally {
    await session.close();
    home.remove();
  }
}

const busy = [];
const rest = [];
for (let r = 0; r < RUNS; r++) {
  const run = await once();
  console.log(`run ${r + 1}: p95 ${r1(run.busy)} ms while handled (${run.frames} frames), ${r1(run.rest)} ms at rest`);
  busy.push(run.busy);
  rest.push(run.rest);
}
const entry = {
  name: "graph.interaction_300",
  value: r1(median(busy)),
  unit: "ms",
  baseline: r1(median(rest)),
  ratio: Math.round((median(busy) / median(rest)) * 100) / 100,
  target: `<= ${TARGET_MS} ms`,
};
console.log(
  `${entry.name.padEnd(28)} ${`${entry.value} ms`.padStart(10)}  (at rest ${entry.baseline} ms)  ${entry.target} ${met(entry)}`,
);
mergeResults(RESULTS, [entry]);
