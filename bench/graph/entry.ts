// Page script for bench/graph_page.mjs: the graph's own scene, layout and painter on a real canvas
// in the page, behind a few calls on window.__kithraGraphBench. Bundled at bench time into
// build/bench/, never into the shipped interface. Every duration is taken with the page's clock.
import { newContactRecord, type Contact } from "../../ui/src/data/records";
import { catColorMap } from "../../ui/src/theme/contactColours";
import { canvasColourReader, rgbaOf } from "../../ui/src/workspace/graph/colour";
import { byStrength, drawnContacts } from "../../ui/src/workspace/graph/drawn";
import { layoutStep, pairwiseLayoutStep } from "../../ui/src/workspace/graph/layoutStep";
import { loadCanvasFonts } from "../../ui/src/workspace/graph/fonts";
import { graphTexts, textCharacters } from "../../ui/src/workspace/graph/graphTexts";
import { translate } from "../../ui/src/i18n";
import { buildNodes } from "../../ui/src/workspace/graph/nodes";
import { Painter } from "../../ui/src/workspace/graph/painter";
import { GraphScene, type Mode } from "../../ui/src/workspace/graph/scene";
import { sliceBudget } from "../../ui/src/workspace/graph/slices";

// The default language's words, as a first start on a Chinese system draws them.
const TEXTS = graphTexts((key, values) => translate("zh", key, values), "zh");

const WIDTH = 1040;
const HEIGHT = 760;
const TAGS = ["#e0504f", "#34c759", "#5856d6", "#ff9500", "#4aa3df"].map((color, i) => ({ id: `t${i}`, color }));
const catColor = catColorMap(TAGS);

/** A network like a user's: names, companies, strengths, tags and last contacts spread out. */
function network(count: number, tagged: string | null): Contact[] {
  let s = 12345;
  const rnd = () => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
  const now = Date.now();
  return Array.from({ length: count }, (_, i) =>
    newContactRecord({
      id: `c${i}-${Math.floor(rnd() * 1e9)}`,
      user_id: "u",
      name: `联系人${i}`,
      company: i % 3 ? `公司${i % 50}` : null,
      strength: Math.floor(rnd() * 101),
      interaction_count: Math.floor(rnd() * 45),
      last_contact_at: i % 7 ? new Date(now - Math.floor(rnd() * 200) * 86_400_000).toISOString() : null,
      category_id: tagged ?? (i % 3 ? TAGS[i % TAGS.length]!.id : null),
    }),
  );
}

const median = (xs: number[]) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2]! : (s[s.length / 2 - 1]! + s[s.length / 2]!) / 2;
};

function canvas(): { ctx: CanvasRenderingContext2D; painter: Painter } {
  let el = document.getElementById("graph-bench") as HTMLCanvasElement | null;
  if (!el) {
    el = document.createElement("canvas");
    el.id = "graph-bench";
    el.style.cssText = `position:fixed;left:0;top:0;width:${WIDTH}px;height:${HEIGHT}px;z-index:9999`;
    document.body.appendChild(el);
  }
  const dpr = window.devicePixelRatio || 1;
  el.width = WIDTH * dpr;
  el.height = HEIGHT * dpr;
  const ctx = el.getContext("2d")!;
  return { ctx, painter: new Painter(ctx, rgbaOf(canvasColourReader(ctx))) };
}

function scene(count: number, depth: number, filter: boolean) {
  const contacts = byStrength(network(count, filter ? "t0" : null));
  const drawn = drawnContacts(contacts, { batch: 300, pageStart: 0, filter: filter ? "t0" : null });
  const sc = new GraphScene();
  sc.resize(WIDTH, HEIGHT);
  return { sc, drawn: drawn.contacts };
}

const api = {
  /** ms for one rebuild (build plus the settling steps), median of runs after a warm-up. */
  rebuild(count: number, depth: number, filter: boolean, runs: number): { ms: number; nodes: number } {
    const times: number[] = [];
    let nodes = 0;
    for (let i = 0; i < runs + 1; i++) {
      const { sc, drawn } = scene(count, depth, filter);
      const t0 = performance.now();
      sc.rebuild(drawn, depth, Date.now());
      const t = performance.now() - t0;
      if (i > 0) times.push(t);
      nodes = sc.nodes.length;
    }
    return { ms: median(times), nodes };
  },

  /**
   * A rebuild as the view makes one: settled in slices between frames, drawn as it settles. The
   * longest main-thread task is the longest gap between the ticks of a message loop run beside it,
   * which counts the engine's own drawing too; `ms` is the time until the layout is settled.
   */
  async rebuildInSlices(count: number, depth: number, filter: boolean): Promise<{ longest: number; ms: number }> {
    const { sc, drawn } = scene(count, depth, filter);
    await loadCanvasFonts(sc.nodes, textCharacters(TEXTS));
    const { ctx, painter } = canvas();
    const inputs = { catColor, filter: filter ? "t0" : null, texts: TEXTS, dpr: window.devicePixelRatio || 1 };
    const channel = new MessageChannel();
    let ticking = true;
    let last = performance.now();
    let longest = 0;
    channel.port1.onmessage = () => {
      const now = performance.now();
      longest = Math.max(longest, now - last);
      last = now;
      if (ticking) channel.port2.postMessage(null);
    };
    channel.port2.postMessage(null);
    await new Promise((r) => setTimeout(r, 50));
    longest = 0;
    const t0 = performance.now();
    let ms = 0;
    await new Promise<void>((done) => {
      setTimeout(() => {
        sc.rebuild(drawn, depth, Date.now(), undefined, true);
        let after = 0;
        let drawing = 0;
        const tick = () => {
          if (sc.settleFor(sliceBudget(drawing)) && ms === 0) ms = performance.now() - t0;
          sc.advance();
          const start = performance.now();
          painter.paint(sc, { ...inputs, now: start });
          ctx.getImageData(0, 0, 1, 1);
          drawing = performance.now() - start;
          sc.endFrame();
          if (ms > 0 && ++after > 5) done();
          else requestAnimationFrame(tick);
        };
        requestAnimationFrame(tick);
      }, 0);
    });
    ticking = false;
    channel.port1.close();
    document.getElementById("graph-bench")?.remove();
    return { longest, ms };
  },

  /** ms for `steps` plain pairwise steps and for the same grid steps, on the same settled start. */
  stepCompare(count: number, steps: number): { pairwise: number; grid: number } {
    const contacts = network(count, "t0");
    const start = buildNodes(contacts, [], 1, Date.now(), Math.random);
    const a = start.map((n) => ({ ...n }));
    const b = start.map((n) => ({ ...n }));
    let t0 = performance.now();
    for (let i = 0; i < steps; i++) pairwiseLayoutStep(a);
    const pairwise = performance.now() - t0;
    t0 = performance.now();
    for (let i = 0; i < steps; i++) layoutStep(b);
    const grid = performance.now() - t0;
    return { pairwise, grid };
  },

  /**
   * ms of page time for one frame (advance, paint, end), each frame's drawing finished by reading a
   * pixel back, median over frames after a warm-up. Frames are driven by the display's refresh.
   */
  async frame(count: number, depth: number, mode: Mode, filter: boolean, frames: number): Promise<number> {
    const { sc, drawn } = scene(count, depth, filter);
    sc.rebuild(drawn, depth, Date.now());
    sc.setMode(mode);
    // Measured with the faces a user sees, not the fallback drawn while they load.
    await loadCanvasFonts(sc.nodes, textCharacters(TEXTS));
    const { ctx, painter } = canvas();
    const inputs = { catColor, filter: filter ? "t0" : null, texts: TEXTS, dpr: window.devicePixelRatio || 1 };
    const times: number[] = [];
    await new Promise<void>((done) => {
      let i = 0;
      const tick = () => {
        const t0 = performance.now();
        sc.advance();
        painter.paint(sc, { ...inputs, now: performance.now() });
        sc.endFrame();
        ctx.getImageData(0, 0, 1, 1);
        if (i++ >= 10) times.push(performance.now() - t0);
        if (times.length < frames) requestAnimationFrame(tick);
        else done();
      };
      requestAnimationFrame(tick);
    });
    document.getElementById("graph-bench")?.remove();
    return median(times);
  },
};

(window as unknown as { __kithraGraphBench: typeof api }).__kithraGraphBench = api;
