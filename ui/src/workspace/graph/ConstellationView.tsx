// The constellation: a canvas drawn every display refresh from the scene, with the search box, the
// tag legend and the control bar over it. The scene and the painter hold all the rules.
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";

import type { Category, Contact } from "../../data/records";
import { useT } from "../../i18n";
import { canvasColourReader, rgbaOf } from "./colour";
import { ControlBar, type GraphMenu } from "./ControlBar";
import { byStrength, drawnContacts, nextPage, previousPage } from "./drawn";
import { GraphKeyList } from "./GraphKeyList";
import { GraphSearch } from "./GraphSearch";
import { loadCanvasFonts } from "./fonts";
import { graphTexts, textCharacters } from "./graphTexts";
import { Painter } from "./painter";
import { FrameLoop, prefersReducedMotion } from "./frameLoop";
import { GraphScene, MODES, type Mode } from "./scene";
import { sliceBudget } from "./slices";
import { TagLegend } from "./TagLegend";
import "./graph.css";

export function ConstellationView({
  contacts,
  categories,
  catColor,
  onSelect,
}: {
  contacts: readonly Contact[];
  categories: readonly Category[];
  catColor: Readonly<Record<string, string>>;
  onSelect: (contact: Contact) => void;
}) {
  const { t, lang } = useT();
  const texts = useMemo(() => graphTexts(t, lang), [t, lang]);
  const [scene] = useState(() => new GraphScene());
  // With reduced motion the picture starts still.
  const [mode, setMode] = useState<Mode>(() => (prefersReducedMotion() ? "static" : "rotate"));
  const [depth, setDepth] = useState(1);
  const [batch, setBatch] = useState(100);
  const [pageStart, setPageStart] = useState(0);
  const [filter, setFilter] = useState<string | null>(null);
  const [menu, setMenu] = useState<GraphMenu>(null);
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const boxRef = useRef<HTMLDivElement>(null);
  // What the frame loop reads without restarting on every change.
  const frameInputs = useRef({ catColor, filter, texts });
  const select = useRef(onSelect);
  /** Asks the frame loop for a frame after a change. */
  const wake = useRef<() => void>(() => {});
  /** Called when fonts the canvas asked for have come. */
  const fontsIn = useRef<() => void>(() => {});
  useLayoutEffect(() => {
    frameInputs.current = { catColor, filter, texts };
    select.current = onSelect;
  });

  const sorted = useMemo(() => byStrength(contacts), [contacts]);
  const drawn = useMemo(() => drawnContacts(sorted, { batch, pageStart, filter }), [sorted, batch, pageStart, filter]);

  useLayoutEffect(() => {
    scene.rebuild(drawn.contacts, depth, Date.now(), texts.sampleNames, true);
    void loadCanvasFonts(scene.nodes, textCharacters(texts)).then(() => fontsIn.current());
  }, [scene, drawn.contacts, depth, texts]);

  useEffect(() => {
    scene.setMode(mode);
  }, [scene, mode]);

  // Size: the canvas buffer follows its box at the device's pixel ratio.
  useEffect(() => {
    const box = boxRef.current;
    const canvas = canvasRef.current;
    if (!box || !canvas) return;
    const fit = () => {
      const { width, height } = box.getBoundingClientRect();
      const dpr = window.devicePixelRatio || 1;
      canvas.width = Math.max(1, Math.round(width * dpr));
      canvas.height = Math.max(1, Math.round(height * dpr));
      canvas.style.width = `${width}px`;
      canvas.style.height = `${height}px`;
      scene.resize(width, height);
      wake.current();
    };
    fit();
    const observer = new ResizeObserver(fit);
    observer.observe(box);
    return () => observer.disconnect();
  }, [scene]);

  // The frame loop: see the frame policy for when frames come.
  useEffect(() => {
    const canvas = canvasRef.current;
    const ctx = canvas?.getContext("2d") ?? null;
    const painter = ctx ? new Painter(ctx, rgbaOf(canvasColourReader(ctx))) : null;
    let pointer = false;
    /** How long the last frame took to draw: settling a new layout gets what is left of a frame. */
    let drawing = 0;
    const draw = () => {
      scene.settleFor(sliceBudget(drawing));
      scene.advance();
      const start = performance.now();
      painter?.paint(scene, { ...frameInputs.current, dpr: window.devicePixelRatio || 1, now: start });
      drawing = performance.now() - start;
      scene.endFrame();
      const wantPointer = scene.pointerCursor();
      if (canvas && wantPointer !== pointer) {
        pointer = wantPointer;
        canvas.style.cursor = pointer ? "pointer" : "";
      }
    };
    const loop = new FrameLoop(
      draw,
      () => scene.moving(performance.now()) || (painter?.unfinished ?? false),
      (p) => {
        scene.still = p.reducedMotion;
      },
    );
    wake.current = loop.wake;
    // Texts drawn before their font came are drawn again once it has.
    const onFonts = () => {
      painter?.fontsChanged();
      loop.wake();
    };
    fontsIn.current = onFonts;
    document.fonts?.addEventListener("loadingdone", onFonts);
    loop.start();
    return () => {
      loop.stop();
      document.fonts?.removeEventListener("loadingdone", onFonts);
      wake.current = () => {};
      fontsIn.current = () => {};
    };
  }, [scene]);

  // Whatever the view hands the scene or the painter may change the picture.
  useEffect(() => wake.current());

  // The wheel zooms the picture instead of scrolling anything.
  useEffect(() => {
    const canvas = canvasRef.current;
    if (!canvas) return;
    const onWheel = (e: WheelEvent) => {
      e.preventDefault();
      scene.wheel(local(canvas, e), e.deltaY);
      wake.current();
    };
    canvas.addEventListener("wheel", onWheel, { passive: false });
    return () => canvas.removeEventListener("wheel", onWheel);
  }, [scene]);

  const toggleFilter = (id: string | null) => setFilter(id);

  return (
    <div className="graph" ref={boxRef}>
      <canvas
        ref={canvasRef}
        className="graph-canvas"
        data-testid="graph-canvas"
        aria-label={t("graph.canvas")}
        onPointerDown={(e) => {
          e.currentTarget.setPointerCapture(e.pointerId);
          scene.press(local(e.currentTarget, e));
          wake.current();
        }}
        onPointerMove={(e) => {
          scene.move(local(e.currentTarget, e));
          wake.current();
        }}
        onPointerUp={(e) => {
          const contact = scene.release(local(e.currentTarget, e));
          wake.current();
          if (e.currentTarget.hasPointerCapture(e.pointerId)) e.currentTarget.releasePointerCapture(e.pointerId);
          if (contact) select.current(contact);
        }}
        onPointerCancel={() => {
          scene.leave();
          wake.current();
        }}
        onPointerLeave={() => {
          scene.leave();
          wake.current();
        }}
      />
      <GraphKeyList
        contacts={drawn.contacts}
        label={t("graph.canvas")}
        onActive={(c) => scene.locate(c.id, performance.now())}
        onOpen={(c) => select.current(c)}
      />
      <GraphSearch
        contacts={contacts}
        catColor={catColor}
        onPick={(c) => {
          select.current(c);
          scene.locate(c.id, performance.now());
          wake.current();
        }}
      />
      {categories.length > 0 && <TagLegend categories={categories} filter={filter} onToggle={toggleFilter} />}
      <ControlBar
        drawn={drawn}
        filter={filter}
        mode={mode}
        depth={depth}
        batch={batch}
        menu={menu}
        onReset={() => {
          scene.fit();
          wake.current();
        }}
        onMode={() => setMode(MODES[(MODES.indexOf(mode) + 1) % MODES.length]!)}
        onMenu={setMenu}
        onDepth={(d) => {
          setDepth(d);
          setMenu(null);
        }}
        onBatch={(b) => {
          setBatch(b);
          setPageStart(0);
          setMenu(null);
        }}
        onPrevious={() => setPageStart(previousPage(drawn.start, drawn.total, batch))}
        onNext={() => setPageStart(nextPage(drawn.start, drawn.total, batch))}
      />
    </div>
  );
}

function local(canvas: HTMLCanvasElement, e: { clientX: number; clientY: number }) {
  const rect = canvas.getBoundingClientRect();
  return { x: e.clientX - rect.left, y: e.clientY - rect.top };
}
