#!/usr/bin/env node
// The insights view and the contact panel with a large network, in the real window.
//
//   insights.open_10k  ms from the click on "洞察" to the view's first paint, 10,000 contacts
//   panel.open         ms from the click on a row of the people list to the contact panel painted
//
// The window starts on a network of 10,000 contacts and 20 tags (bench/network.mjs) and is driven
// from its own script through WebKitWebDriver, as a user's clicks would drive it. "Painted" is the
// first timer after the next animation frame; the baseline column is the same wait with nothing
// changed. Medians of --runs rounds.
//
// usage: node bench/keeping_page.mjs [--runs N] [--results FILE]   (needs a display: with-xvfb)

import { startSession } from "../host/tests/desktop/harness.mjs";
import { homeWithNetwork, readyAt } from "./network.mjs";
import { inPage } from "./page.mjs";
import { benchOptions, median, mergeResults, met } from "./results.mjs";

const { runs: RUNS, results: RESULTS } = benchOptions(7);

/** Runs in the page: every measure, as lists of milliseconds. */
async function pageBenchmark({ runs }, { painted, sleep, until, button }) {
  const timed = async (act) => {
    const start = performance.now();
    act();
    await painted();
    return performance.now() - start;
  };

  const openInsights = [];
  for (let i = 0; i < runs; i++) {
    button("人脉").click();
    await painted();
    await sleep(300);
    openInsights.push(await timed(() => button("洞察").click()));
    if (!document.querySelector(".stat-value")) throw new Error("no insights painted");
  }

  // A frame in which nothing changes (on the insights view): no measure goes under it.
  const frame = [];
  for (let i = 0; i < runs * 4; i++) frame.push(await timed(() => {}));

  // Rows of the people list, one after another, each opening the panel on its contact.
  button("人脉").click();
  await until("the list", () => document.querySelector('[role="grid"] [role="row"][aria-rowindex="6"]'));
  await sleep(300);
  const openPanel = [];
  for (let i = 0; i < runs; i++) {
    const close = document.querySelector('[aria-label="联系人详情"] button[aria-label="关闭"]');
    if (close) {
      close.click();
      await painted();
      await sleep(200);
    }
    const row = document.querySelector(`[role="grid"] [role="row"][aria-rowindex="${2 + (i % 5)}"] .cell-name`);
    const name = row.textContent;
    openPanel.push(await timed(() => row.click()));
    const shown = document.querySelector('[aria-label="联系人详情"] input[aria-label="姓名"]');
    if (!shown || !name.includes(shown.value)) throw new Error(`the panel shows ${shown?.value} for ${name}`);
  }
  return { frame, openInsights, openPanel };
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
const entry = (name, samples, target) => ({
  name,
  value: r1(median(samples)),
  unit: "ms",
  baseline: r1(frame),
  ratio: r1(median(samples) / frame),
  target,
});
const measured = [
  entry("insights.open_10k", m.openInsights, "<= 100 ms"),
  entry("panel.open", m.openPanel, "<= 50 ms"),
];
for (const e of measured) {
  console.log(
    `${e.name.padEnd(28)} ${`${e.value} ms`.padStart(10)}  idle frame ${e.baseline} ms  ${e.target} ${met(e)}`,
  );
}
mergeResults(RESULTS, measured);
