import { describe, expect, test } from "vitest";

import { newContactRecord, type Contact } from "../../data/records";
import { GraphScene } from "./scene";
import { fitView, flyStep, hitTest, toScreen, toWorld, zoomAt } from "./view";
import type { GraphNode } from "./nodes";

const contact = (id: string, over: Partial<Contact> = {}) => newContactRecord({ id, user_id: "u", name: id, ...over });

function sceneWith(contacts: Contact[], depth = 1, size = { width: 1000, height: 700 }) {
  const scene = new GraphScene();
  scene.resize(size.width, size.height);
  scene.rebuild(contacts, depth, Date.now());
  return scene;
}

describe("the view transform", () => {
  test("screen and world are inverse under pan, zoom and rotation", () => {
    const size = { width: 900, height: 500 };
    const t = { x: 33, y: -12, s: 1.7 };
    const p = { x: 120, y: -45 };
    const back = toWorld(toScreen(p, t, 0.8, size), t, 0.8, size);
    expect([back.x, back.y]).toEqual([expect.closeTo(120, 9), expect.closeTo(-45, 9)]);
  });

  test("the wheel zooms about the pointer and stops at 5% and 2000%", () => {
    const size = { width: 800, height: 600 };
    const t = { x: 10, y: 20, s: 1 };
    const pointer = { x: 600, y: 150 };
    const under = toWorld(pointer, t, 0.3, size);
    const zoomed = zoomAt(t, pointer, -300, size);
    expect(zoomed.s).toBeCloseTo(Math.exp(0.45), 9);
    const still = toScreen(under, zoomed, 0.3, size);
    expect([still.x, still.y]).toEqual([expect.closeTo(600, 9), expect.closeTo(150, 9)]);
    let s = t;
    for (let i = 0; i < 100; i++) s = zoomAt(s, pointer, -1000, size);
    expect(s.s).toBe(20);
    for (let i = 0; i < 100; i++) s = zoomAt(s, pointer, 1000, size);
    expect(s.s).toBe(0.05);
  });

  test("the fit puts the farthest edge at 92% of half the smaller side, never above 160%", () => {
    const node = (px: number, r: number) => ({ px, py: 0, r }) as GraphNode;
    expect(fitView([node(300, 20)], { width: 1000, height: 640 })).toEqual({ x: 0, y: 0, s: (320 * 0.92) / 320 });
    expect(fitView([node(50, 12)], { width: 1000, height: 640 }).s).toBe(1.6);
    expect(fitView([], { width: 1000, height: 640 }).s).toBe(1.6);
    expect(fitView([node(1e9, 1)], { width: 100, height: 100 }).s).toBe(0.05);
  });

  test("a fly-to already on target ends at once, after one 12% step of the zoom", () => {
    const step = flyStep({ x: 0, y: 0, s: 1 }, { x: 1, y: -1, s: 1.5 });
    expect(step).toEqual({ t: { x: 0.12, y: -0.12, s: 1.06 }, done: true });
    expect(flyStep({ x: 0, y: 0, s: 1 }, { x: 100, y: 0, s: 1 }).done).toBe(false);
  });

  test("the hit test takes the nearest within radius plus tolerance, the earlier on a tie", () => {
    const a = { id: "a", px: -10, py: 0, r: 12 } as GraphNode;
    const b = { id: "b", px: 10, py: 0, r: 12 } as GraphNode;
    expect(hitTest([a, b], { x: 0, y: 0 }, 1)?.id).toBe("a");
    expect(hitTest([a, b], { x: 3, y: 0 }, 1)?.id).toBe("b");
    expect(hitTest([a, b], { x: 10, y: 25.9 }, 1)?.id).toBe("b");
    expect(hitTest([a, b], { x: 10, y: 26.1 }, 1)).toBeNull();
    // Far out, the tolerance grows only to 14 / 0.2.
    expect(hitTest([a], { x: -10, y: 81.9 }, 0.05)?.id).toBe("a");
    expect(hitTest([a], { x: -10, y: 82.1 }, 0.05)).toBeNull();
  });
});

describe("the pointer on the scene", () => {
  const ann = contact("ann", { strength: 90 });
  const at = (scene: GraphScene, id: string) => scene.project(scene.node(id)!);

  test.each([
    [0, "ann"],
    [1, "ann"],
    [2, null],
  ])("a press and release with %i move events on a node selects %s", (moves, selected) => {
    const scene = sceneWith([ann]);
    const p = at(scene, "ann");
    scene.press(p);
    for (let i = 0; i < moves; i++) scene.move({ x: p.x + 0.5, y: p.y });
    expect(scene.release({ x: p.x + 0.5, y: p.y })?.id ?? null).toBe(selected);
    expect(scene.drag).toBeNull();
  });

  test("panning follows the pointer, keeps its speed as inertia, and is a click only under 6 px", () => {
    const scene = sceneWith([ann]);
    scene.press({ x: 20, y: 20 });
    scene.move({ x: 22, y: 23 });
    expect(scene.counter).toBe(5);
    scene.move({ x: 30, y: 24 });
    expect(scene.view).toMatchObject({ x: 10, y: 4 });
    expect(scene.inertia).toEqual({ x: 8, y: 1 });
    expect(scene.release({ x: 30, y: 24 })).toBeNull();
    scene.advance();
    expect(scene.view).toMatchObject({ x: 18, y: 5 });
    expect(scene.inertia.x).toBeCloseTo(7.36, 9);
  });

  test("an illustrative node can be dragged and hovered but selects nothing", () => {
    const scene = sceneWith([ann, contact("bo", { strength: 20 })], 2);
    const outer = scene.nodes.find((n) => n.degree === 2)!;
    const p = scene.project(outer);
    scene.move(p);
    expect(scene.hovered).toBe(outer.id);
    expect(scene.pointerCursor()).toBe(true);
    scene.press(p);
    expect(scene.drag?.id).toBe(outer.id);
    expect(scene.release(p)).toBeNull();
  });

  test("a dragged node follows the pointer while the layout moves round it", () => {
    const scene = sceneWith([ann, contact("bo", { strength: 80 }), contact("cy", { strength: 85 })]);
    const p = at(scene, "ann");
    scene.press({ x: p.x + 4, y: p.y });
    scene.move({ x: p.x + 104, y: p.y + 50 });
    scene.advance();
    const after = at(scene, "ann");
    expect([after.x, after.y]).toEqual([expect.closeTo(p.x + 100, 6), expect.closeTo(p.y + 50, 6)]);
    expect(scene.angle).toBe(0);
  });

  test("locating a drawn contact flies to it at 150% or more; one not drawn only selects", () => {
    const scene = sceneWith([ann, contact("bo", { strength: 40 })]);
    scene.mode = "static";
    scene.locate("bo", 1000);
    expect(scene.located).toEqual({ id: "bo", until: 3800 });
    for (let i = 0; i < 200 && scene.fly; i++) scene.advance();
    expect(scene.fly).toBeNull();
    const p = at(scene, "bo");
    expect(Math.abs(p.x - 500)).toBeLessThan(2);
    expect(Math.abs(p.y - 350)).toBeLessThan(2);
    expect(scene.view.s).toBeGreaterThan(1.49);
    const before = { ...scene.view };
    scene.locate("nobody", 2000);
    expect(scene.fly).toBeNull();
    expect(scene.view).toEqual(before);
  });

  test("a single contact's edge lands at 92% of half the smaller side unless that exceeds 160%", () => {
    const scene = sceneWith([contact("abc", { strength: 10, interaction_count: 40 })], 1, { width: 400, height: 300 });
    const n = scene.nodes[0]!;
    expect((Math.hypot(n.px, n.py) + n.r) * scene.view.s).toBeCloseTo(150 * 0.92, 6);
    expect(sceneWith([contact("abc", { strength: 90 })]).view.s).toBe(1.6);
  });

  test("rebuilding keeps a contact's place and pulses only on drawn nodes", () => {
    const scene = sceneWith([ann, contact("bo")]);
    const place = { ...scene.node("ann")! };
    scene.rebuild([ann, contact("bo"), contact("cy")], 1, Date.now());
    expect(Math.hypot(scene.node("ann")!.px - place.px, scene.node("ann")!.py - place.py)).toBeLessThan(40);
    expect(scene.pulses).toHaveLength(12);
    expect(scene.pulses.every((p) => scene.node(p.nodeId))).toBe(true);
    scene.rebuild([], 1, Date.now());
    expect(scene.pulses).toEqual([]);
  });

  /** A clock that moves a millisecond each time it is read. */
  const ticking = () => {
    let t = 0;
    return () => t++;
  };
  const people = Array.from({ length: 40 }, (_, i) => contact(`p${i}`, { strength: (i * 7) % 100 }));

  test("a rebuild in slices settles over several calls to the same still, fitted picture", () => {
    const random = () => 0.25;
    const atOnce = new GraphScene(random);
    atOnce.resize(1000, 700);
    atOnce.rebuild(people, 2, 0);
    const sliced = new GraphScene(random);
    sliced.resize(1000, 700);
    sliced.rebuild(people, 2, 0, undefined, true);
    expect(sliced.settling).not.toBeNull();
    let calls = 1;
    const version = sliced.layoutVersion;
    while (!sliced.settleFor(20, ticking())) calls++;
    expect(calls).toBeGreaterThan(5);
    expect(sliced.layoutVersion).toBe(version + calls);
    expect(sliced.settling).toBeNull();
    expect(sliced.nodes.map((n) => [n.px, n.py, n.vx, n.vy])).toEqual(
      atOnce.nodes.map((n) => [n.px, n.py, n.vx, n.vy]),
    );
    expect(sliced.view).toEqual(atOnce.view);
  });

  test("a view the user zoomed while the layout settled is not fitted again", () => {
    const scene = new GraphScene();
    scene.resize(1000, 700);
    scene.rebuild(people, 1, 0, undefined, true);
    scene.wheel({ x: 100, y: 100 }, -200);
    const view = scene.view;
    while (!scene.settleFor(20, ticking()));
    expect(scene.view).toBe(view);
  });

  test("a node dragged while the layout settles stays under the pointer", () => {
    const scene = new GraphScene();
    scene.resize(1000, 700);
    scene.rebuild(people, 1, 0, undefined, true);
    scene.settleFor(5, ticking());
    const id = scene.nodes[3]!.id;
    scene.press(at(scene, id));
    scene.move({ x: 40, y: 50 });
    while (!scene.settleFor(20, ticking()));
    const p = at(scene, id);
    expect([p.x, p.y]).toEqual([expect.closeTo(40, 6), expect.closeTo(50, 6)]);
  });

  test("with reduced motion the clock and the pulses stand, and a static picture moves only while touched", () => {
    const scene = sceneWith(people);
    scene.still = true;
    scene.setMode("static");
    const pulses = scene.pulses.map((p) => p.t);
    scene.advance();
    scene.endFrame();
    expect([scene.clock, scene.angle]).toEqual([0, 0]);
    expect(scene.pulses.map((p) => p.t)).toEqual(pulses);
    expect(scene.moving(0)).toBe(false);
    scene.press({ x: 3, y: 3 });
    expect(scene.moving(0)).toBe(true);
    scene.release({ x: 3, y: 3 });
    expect(scene.moving(0)).toBe(false);
    scene.setMode("rotate");
    expect(scene.moving(0)).toBe(true);
    scene.setMode("static");
    scene.still = false;
    expect(scene.moving(0)).toBe(true);
  });
});
