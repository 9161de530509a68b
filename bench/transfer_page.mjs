#!/usr/bin/env node
// Import and export of a large address book, in the real window.
//
//   import.vcard_10k  ms from a vCard file of 10,000 cards dropped on the import dialog to the
//                     toast that says they were added: reading, the preview against what is already
//                     stored, and the batches written through the SQL bridge
//   export.vcard_10k  ms from the click on "保存…" with 10,000 contacts as vCard 4.0 to the page
//                     painted with the file made and the system's save dialog asked for (the time the
//                     user then spends in that dialog is theirs, not Kithra's; xdotool closes it)
//
// Each round imports 10,000 new people (so the later rounds' previews compare against the earlier
// rounds' contacts). The baseline column is a painted frame with nothing changed. Medians of --runs.
//
// usage: node bench/transfer_page.mjs [--runs N] [--results FILE]   (needs a display: with-xvfb)
import { execFile } from "node:child_process";
import { promisify } from "node:util";

import { startSession } from "../host/tests/desktop/harness.mjs";
import { homeWithNetwork, readyAt } from "./network.mjs";
import { inPage } from "./page.mjs";
import { benchOptions, median, mergeResults, met } from "./results.mjs";

const { runs: RUNS, results: RESULTS } = benchOptions(3);
const CARDS = 10000;

/** Runs in the page: one import round (`round`), or one painted idle frame when `idle`. */
async function importRound({ round, cards }, { painted, until, button }) {
  const frames = [];
  for (let i = 0; i < 8; i++) {
    const s = performance.now();
    await painted();
    frames.push(performance.now() - s);
  }

  const lines = [];
  for (let i = 0; i < cards; i++) {
    const n = `${round}-${i}`;
    lines.push(
      "BEGIN:VCARD",
      "VERSION:3.0",
      `N:Person ${n};Test;;;`,
      `FN:Test Person ${n}`,
      `ORG:Company ${i % 500};Sales`,
      "TITLE:Engineer",
      `TEL;TYPE=CELL:+1 555 ${String(round).padStart(2, "0")}${String(i).padStart(6, "0")}`,
      `EMAIL;TYPE=INTERNET:person${n}@example.com`,
      `ADR;TYPE=HOME:;;${i} Long Road;City ${i % 50};;${10000 + i};Country`,
      "BDAY:1985-04-12",
      `NOTE:Met at event ${i % 30}\\, hall ${i % 7}`,
      "END:VCARD",
    );
  }
  const file = new File([lines.join("\r\n") + "\r\n"], `people-${round}.vcf`, { type: "text/vcard" });

  await until("no toast", () => !document.querySelector(".toast"));
  button("导入").click();
  const dialog = await until("the import dialog", () =>
    document.querySelector('[role="dialog"][aria-label="导入联系人"]'),
  );
  await painted();
  const drop = new DataTransfer();
  drop.items.add(file);
  const start = performance.now();
  dialog.dispatchEvent(new DragEvent("drop", { dataTransfer: drop, bubbles: true, cancelable: true }));
  const go = await until("the import button", () => button(`导入 ${cards} 位`, dialog));
  const previewed = performance.now() - start;
  go.click();
  await until("the toast", () => document.querySelector(".toast")?.textContent.includes(`新增 ${cards}`));
  await painted();
  return { took: performance.now() - start, previewed, frames };
}

/** Runs in the page: opens the export dialog and times the click on "保存…" to the next paint. */
async function exportClick(_, { painted, until, button }) {
  await until("no dialog", () => !document.querySelector('[role="dialog"]'));
  button("导出").click();
  const dialog = await until("the export dialog", () =>
    document.querySelector('[role="dialog"][aria-label="导出与备份"]'),
  );
  await painted();
  const start = performance.now();
  button("保存…", dialog).click();
  await painted();
  return performance.now() - start;
}

/** The system's save dialog (the window's second top-level window), closed with Escape. */
async function closeSaveDialog() {
  const run = promisify(execFile);
  const shown = async () =>
    (await run("xdotool", ["search", "--onlyvisible", "--class", "kithra"]).catch(() => ({ stdout: "" }))).stdout
      .trim()
      .split("\n")
      .filter(Boolean);
  for (let i = 0; i < 600; i++) {
    const ids = await shown();
    if (ids.length >= 2) {
      await run("xdotool", ["windowactivate", "--sync", ids[ids.length - 1], "key", "--clearmodifiers", "Escape"]);
      return;
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error("the save dialog never opened");
}

const { home, env } = await homeWithNetwork(1);
const imports = [];
const previews = [];
const frames = [];
const exports = [];
try {
  const session = await startSession(env);
  try {
    await readyAt(session);
    await session.post("/timeouts", { script: 600_000 });
    const run = (fn, args) => inPage(session, fn, args);
    await session.execute(
      `[...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "人脉").click()`,
    );
    const importOnce = async (round) => {
      const m = await run(importRound, { round, cards: CARDS });
      console.log(`import round ${round}: ${Math.round(m.took)} ms`);
      imports.push(m.took);
      previews.push(m.previewed);
      frames.push(...m.frames);
    };
    // The exports run while the window holds the first round's 10,000 contacts.
    await importOnce(0);
    for (let i = 0; i < RUNS; i++) {
      const [took] = await Promise.all([run(exportClick, {}), closeSaveDialog()]);
      exports.push(took);
    }
    for (let round = 1; round < RUNS; round++) await importOnce(round);
  } finally {
    await session.close();
  }
} finally {
  home.remove();
}

const r1 = (x) => Math.round(x * 10) / 10;
const frame = median(frames);
const entry = (name, samples, target) => ({
  name,
  value: r1(median(samples)),
  unit: "ms",
  baseline: r1(frame),
  ratio: r1(median(samples) / frame),
  target,
});
const measured = [entry("import.vcard_10k", imports, "<= 5000 ms"), entry("export.vcard_10k", exports, "<= 1000 ms")];
console.log(`import: read and previewed after ${r1(median(previews))} ms (median)`);
for (const e of measured) {
  console.log(
    `${e.name.padEnd(28)} ${`${e.value} ms`.padStart(10)}  idle frame ${e.baseline} ms  ${e.target} ${met(e)}`,
  );
}
mergeResults(RESULTS, measured);
