#!/usr/bin/env node
// The people list, quick search and bulk tagging with a large network, in the real window.
//
//   people.open_view_10k        ms from the click on "人脉" to the list's first paint, 10,000 contacts
//   people.search_keystroke_10k ms from one character typed in the list's search to the list painted
//   palette.search_10k          ms from one character typed in the palette to the palette painted
//   tags.bulk_assign_1000       ms from the click on a tag in the selection bar, 1,000 contacts
//                               selected, to the toast that says they are tagged
//
// The window starts on a network of 10,000 contacts and 20 tags (bench/network.mjs); the page is
// driven from its own script through WebKitWebDriver, as a user's clicks and keys would drive it.
// "Painted" is the first timer after the next animation frame; the baseline column is the same wait
// with nothing changed. Medians of --runs rounds.
//
// usage: node bench/people_page.mjs [--runs N] [--results FILE]   (needs a display: with-xvfb)

import { startSession } from "../host/tests/desktop/harness.mjs";
import { homeWithNetwork, readyAt } from "./network.mjs";
import { inPage } from "./page.mjs";
import { benchOptions, median, mergeResults, met } from "./results.mjs";

const { runs: RUNS, results: RESULTS } = benchOptions(7);

/** Runs in the page: every measure, as lists of milliseconds. */
async function pageBenchmark({ runs }, { painted, sleep, until, button }) {
  const type = (input, text) => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, text);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  };
  const timed = async (act) => {
    const start = performance.now();
    act();
    await painted();
    return performance.now() - start;
  };

  const openView = [];
  for (let i = 0; i < runs; i++) {
    button("图谱").click();
    await painted();
    await sleep(300);
    openView.push(await timed(() => button("人脉").click()));
    if (!document.querySelector('[role="grid"] [role="row"][aria-rowindex="2"]')) throw new Error("no list painted");
  }

  // A frame in which nothing changes, on the list (the graph animates): no measure goes under it.
  const frame = [];
  for (let i = 0; i < runs * 4; i++) frame.push(await timed(() => {}));

  // Each character of a name typed and then taken back, as a user corrects a search; then the
  // same name in pinyin, whole and by first letters (every name sounds "lianxiren…", so the first
  // letters match the whole network).
  const search = await until("the list's search", () => document.querySelector('input[placeholder^="搜索姓名"]'));
  const typing = [
    "联",
    "联系",
    "联系人",
    "联系人0",
    "联系人00",
    "联系人001",
    "联系人00",
    "联系人0",
    "联系人",
    "联系",
    "联",
    "",
    "l",
    "lian",
    "lianxi",
    "lianxiren",
    "lxr",
    "lx",
    "l",
    "",
  ];
  // Typed into the focused field, as a user types: the web view's own work for an edit counts.
  search.focus();
  const keystroke = [];
  for (let i = 0; i < runs; i++) for (const text of typing) keystroke.push(await timed(() => type(search, text)));
  // The same edits where no row changes: the web view's share alone, for reading the above.
  const noMatch = ["zq", "zqx", "zqxj", "zqx", "zq", "z"];
  const editOnly = [];
  for (let i = 0; i < runs; i++) for (const text of noMatch) editOnly.push(await timed(() => type(search, text)));
  type(search, "");
  search.blur();

  // The sidebar's search button, with its key cap.
  document.querySelector(".tool-search").click();
  const field = await until("the palette", () => document.querySelector('[role="dialog"] [role="combobox"]'));
  if (document.activeElement !== field) throw new Error("the palette's field has no focus");
  const palette = [];
  for (let i = 0; i < runs; i++) for (const text of typing) palette.push(await timed(() => type(field, text)));
  field.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
  await until("the palette closed", () => !document.querySelector('[role="dialog"]'));

  // One industry in ten: 1,000 contacts shown, all selected with the header box, then tagged.
  type(search, "行业3");
  await until("1,000 rows", () => document.body.textContent.includes("1,000 / 10,000 位"));
  const bulk = [];
  for (let i = 0; i < runs; i++) {
    // The toast of the previous round is gone, so the next one is this round's.
    await until("no toast", () => !document.querySelector(".toast"));
    document.querySelector('[role="checkbox"][aria-label="全选"]').click();
    const bar = await until("the selection bar", () => document.querySelector('[role="toolbar"]'));
    if (!bar.textContent.includes("已选 1,000 人")) throw new Error(`selected: ${bar.textContent}`);
    button("＋ 归类", bar).click();
    const tag = await until("the tag", () =>
      [...document.querySelectorAll('[role="menuitemradio"]')].find((e) => e.textContent === `分类${i % 2}`),
    );
    await painted();
    const start = performance.now();
    tag.click();
    await until("the toast", () =>
      document.querySelector(".toast")?.textContent.replace(/[,\s]/g, "").includes("已归类1000人"),
    );
    await painted();
    bulk.push(performance.now() - start);
  }
  return { frame, openView, keystroke, editOnly, palette, bulk };
}

const { home, env } = await homeWithNetwork(10000);
let m;
try {
  const session = await startSession(env);
  try {
    await readyAt(session);
    await session.post("/timeouts", { script: 600_000 });
    m = await inPage(session, pageBenchmark, { runs: RUNS });
  } finally {
    await session.close();
  }
} finally {
  home.remove();
}

const r1 = (x) => Math.round(x * 10) / 10;
const frame = median(m.frame);
// The baseline column is a frame with no change, for reading the numbers on a busy machine; the
// targets are bounds.
const entry = (name, samples, target) => ({
  name,
  value: r1(median(samples)),
  unit: "ms",
  baseline: r1(frame),
  ratio: r1(median(samples) / frame),
  target,
});
const measured = [
  entry("people.search_keystroke_10k", m.keystroke, "<= 50 ms"),
  entry("people.open_view_10k", m.openView, "<= 100 ms"),
  entry("palette.search_10k", m.palette, "<= 30 ms"),
  entry("tags.bulk_assign_1000", m.bulk, "<= 300 ms"),
];
console.log(`an edit of the focused search that changes no row: ${r1(median(m.editOnly))} ms`);
for (const e of measured) {
  console.log(
    `${e.name.padEnd(28)} ${`${e.value} ms`.padStart(10)}  idle frame ${e.baseline} ms  ${e.target} ${met(e)}`,
  );
}
mergeResults(RESULTS, measured);
