#!/usr/bin/env node
// Import and export of a large address book, in the real window.
//
//   import.vcard_10k  ms from a vCard file of 10,000 cards dropped on the import dialog to the
//                     toast that says they were added: reading, the preview against what is already
//                     stored, and the batches written through the SQL bridge. The cards mix the
//                     versions and charsets phones write: 3.0, 2.1 quoted-printable UTF-8, 8-bit
//                     Shift_JIS names, 4.0 with tel: URIs
//   import.vcard_50mb ms from a 50 MB vCard of 180 people with a 200 KB photo each dropped on the
//                     dialog to its preview (its import button); import.vcard_50mb_memory is how
//                     much the window's processes grew meanwhile (PSS, sampled every 50 ms), at most
//                     three times the file
//   import.vcard_note_3mb  ms from one card with a 3 MB folded note dropped to its preview
//   import.vcard_10k_stall, import.vcard_50mb_stall  the longest the window's thread was held up
//                     (by one task, timer to timer) from the drop to the preview: the window must
//                     go on drawing and answering while a file is read. Their baseline is the same
//                     measure over a second of the idle dialog, which is what a busy machine's
//                     scheduling alone costs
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

import { KITHRA, startSession } from "../host/tests/desktop/harness.mjs";
import { treePssMb } from "./memory.mjs";
import { homeWithNetwork, readyAt } from "./network.mjs";
import { inPage } from "./page.mjs";
import { benchOptions, median, mergeResults, met } from "./results.mjs";

const { runs: RUNS, results: RESULTS } = benchOptions(3);
const CARDS = 10000;

/**
 * Runs in the page: watches the page's thread from now on with a timer that fires as soon as it
 * may; the function returned stops it and answers the longest gap between two firings, in ms.
 */
function watchStalls() {
  let last = performance.now();
  let longest = 0;
  let on = true;
  const tick = () => {
    const now = performance.now();
    longest = Math.max(longest, now - last);
    last = now;
    if (on) setTimeout(tick, 0);
  };
  setTimeout(tick, 0);
  return () => {
    on = false;
    return longest;
  };
}

/** Runs in the page: one import round (`round`), or one painted idle frame when `idle`. */
async function importRound({ round, cards }, { painted, until, button, sleep }, watchStalls) {
  const frames = [];
  for (let i = 0; i < 8; i++) {
    const s = performance.now();
    await painted();
    frames.push(performance.now() - s);
  }

  // Shift_JIS for 山田, written as a phone in Japan would.
  const yamada = new Uint8Array([0x8e, 0x52, 0x93, 0x63]);
  const parts = [];
  for (let i = 0; i < cards; i++) {
    const n = `${round}-${i}`;
    const tel = `${String(round).padStart(2, "0")}${String(i).padStart(6, "0")}`;
    const card = (...lines) => parts.push(lines.join("\r\n") + "\r\n");
    switch (i % 4) {
      case 0:
        card(
          "BEGIN:VCARD",
          "VERSION:3.0",
          `N:Person ${n};Test;;;`,
          `FN:Test Person ${n}`,
          `ORG:Company ${i % 500};Sales`,
          "TITLE:Engineer",
          `TEL;TYPE=CELL:+1 555 ${tel}`,
          `EMAIL;TYPE=INTERNET:person${n}@example.com`,
          `ADR;TYPE=HOME:;;${i} Long Road;City ${i % 50};;${10000 + i};Country`,
          "BDAY:1985-04-12",
          `NOTE:Met at event ${i % 30}\\, hall ${i % 7}`,
          "END:VCARD",
        );
        break;
      case 1:
        card(
          "BEGIN:VCARD",
          "VERSION:2.1",
          `N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E6=9D=8E;Person=20${n};;;`,
          `FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E6=9D=8E=20Person=20${n}`,
          `ORG;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E5=8C=97=E4=BA=AC ${i % 500}`,
          `TEL;CELL;PREF:+86 139 ${tel}`,
          `EMAIL;PREF;INTERNET:li${n}@example.cn`,
          `ADR;HOME;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:;;=E9=95=BF=E5=AE=89=E8=A1=97;=E5=8C=97=E4=BA=AC;;;`,
          "BDAY:19920815",
          "NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E7=AC=AC=E4=B8=80=E8=A1=8C=0D=0A=",
          "=E7=AC=AC=E4=BA=8C=E8=A1=8C",
          "END:VCARD",
        );
        break;
      case 2:
        parts.push("BEGIN:VCARD\r\nVERSION:3.0\r\nFN;CHARSET=Shift_JIS:", yamada, ` Person ${n}\r\n`);
        card(`TEL;TYPE=WORK:+81 3 ${tel}`, `EMAIL:yamada${n}@example.jp`, `ORG:Company ${i % 500}`, "END:VCARD");
        break;
      default:
        card(
          "BEGIN:VCARD",
          "VERSION:4.0",
          `FN:Zoë Person ${n} 😀`,
          `N:Person ${n};Zoë;;;`,
          `TEL;VALUE=uri;TYPE="voice,cell";PREF=1:tel:+33-1-${tel}`,
          `EMAIL;PREF=1:zoe${n}@example.fr`,
          `ADR;TYPE=work:;;5 Rue Neuve;Lyon;;69001;France`,
          "BDAY:--0412",
          `NOTE:First line\\nsecond line\\, with comma and a long tail that goes past seventy-five octe`,
          " ts so it must be folded",
          "END:VCARD",
        );
    }
  }
  const file = new File(parts, `people-${round}.vcf`, { type: "text/vcard" });

  await until("no toast", () => !document.querySelector(".toast"));
  button("导入").click();
  const dialog = await until("the import dialog", () =>
    document.querySelector('[role="dialog"][aria-label="导入联系人"]'),
  );
  await painted();
  const idle = watchStalls();
  await sleep(1000);
  const idleStall = idle();
  const drop = new DataTransfer();
  drop.items.add(file);
  // Counts are written as the window's language writes them: "10,000".
  const count = new Intl.NumberFormat("zh-CN").format(cards);
  const start = performance.now();
  const stalls = watchStalls();
  dialog.dispatchEvent(new DragEvent("drop", { dataTransfer: drop, bubbles: true, cancelable: true }));
  const go = await until("the import button", () => button(`导入 ${count} 位`, dialog));
  const previewed = performance.now() - start;
  const stall = stalls();
  go.click();
  await until("the toast", () => document.querySelector(".toast")?.textContent.includes(`新增 ${count}`));
  await painted();
  return { took: performance.now() - start, previewed, stall, idleStall, frames };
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

/** Runs in the page: a vCard file kept for the next drop: `photos` people with a 200 KB photo each, or one with a 3 MB note. */
async function makeBigFile({ photos, noteBytes }) {
  // Folded as writers fold: 75 octets to a line, each continuation opening with a space.
  const folded = (head, body) => {
    const lines = [head + body.slice(0, 75 - head.length)];
    for (let i = 75 - head.length; i < body.length; i += 74) lines.push(" " + body.slice(i, i + 74));
    return lines.join("\r\n") + "\r\n";
  };
  const parts = [];
  if (photos) {
    const photo = folded("PHOTO;ENCODING=b;TYPE=JPEG:", "/9j/4AAQSkZJRgABAQEAYABgAAD".padEnd(266_668, "QUJDRA"));
    for (let i = 0; i < photos; i++)
      parts.push(
        `BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Photo Person ${i}\r\nEMAIL:photo${i}@example.com\r\n`,
        photo,
        "END:VCARD\r\n",
      );
  } else {
    const note = "会议纪要 Meeting notes, 第二行\\n".repeat(Math.ceil(noteBytes / 40)).slice(0, noteBytes);
    parts.push("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Long Note\r\n", folded("NOTE:", note), "END:VCARD\r\n");
  }
  window.__benchFile = new File(parts, photos ? "photos.vcf" : "note.vcf", { type: "text/vcard" });
  return window.__benchFile.size;
}

/** Runs in the page: drops the kept file on the import dialog and times it to the preview's button. */
async function dropToPreview({ people }, { painted, until, button }, watchStalls) {
  await until("no dialog", () => !document.querySelector('[role="dialog"]'));
  button("导入").click();
  const dialog = await until("the import dialog", () =>
    document.querySelector('[role="dialog"][aria-label="导入联系人"]'),
  );
  await painted();
  const drop = new DataTransfer();
  drop.items.add(window.__benchFile);
  const start = performance.now();
  const stalls = watchStalls();
  dialog.dispatchEvent(new DragEvent("drop", { dataTransfer: drop, bubbles: true, cancelable: true }));
  await until(`the import button for ${people}`, () => button(`导入 ${people} 位`, dialog), { tries: 60000 });
  await painted();
  const took = performance.now() - start;
  const stall = stalls();
  delete window.__benchFile;
  dialog.querySelector('[aria-label="关闭"]').click();
  return { took, stall };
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
const stalls = [];
const bigStalls = [];
const idleStalls = [];
const frames = [];
const exports = [];
const big = [];
const bigMemory = [];
const note = [];
let bigSize = 0;
try {
  const session = await startSession(env);
  try {
    await readyAt(session);
    await session.post("/timeouts", { script: 600_000 });
    const run = (fn, args, ...helpers) => inPage(session, fn, args, ...helpers);
    await session.execute(
      `[...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "人脉").click()`,
    );
    const importOnce = async (round) => {
      const m = await run(importRound, { round, cards: CARDS }, watchStalls);
      console.log(`import round ${round}: ${Math.round(m.took)} ms, longest stall ${Math.round(m.stall)} ms`);
      imports.push(m.took);
      previews.push(m.previewed);
      stalls.push(m.stall);
      idleStalls.push(m.idleStall);
      frames.push(...m.frames);
    };
    // The exports run while the window holds the first round's 10,000 contacts.
    await importOnce(0);
    for (let i = 0; i < RUNS; i++) {
      const [took] = await Promise.all([run(exportClick, {}), closeSaveDialog()]);
      exports.push(took);
    }
    for (let round = 1; round < RUNS; round++) await importOnce(round);
    for (let i = 0; i < RUNS; i++) {
      bigSize = await run(makeBigFile, { photos: 180 });
      const before = treePssMb(KITHRA);
      let peak = before;
      const sampler = setInterval(() => (peak = Math.max(peak, treePssMb(KITHRA))), 50);
      try {
        const m = await run(dropToPreview, { people: 180 }, watchStalls);
        big.push(m.took);
        bigStalls.push(m.stall);
      } finally {
        clearInterval(sampler);
      }
      peak = Math.max(peak, treePssMb(KITHRA));
      bigMemory.push(peak - before);
      console.log(
        `50 MB vCard: previewed in ${Math.round(big.at(-1))} ms, memory grew ${Math.round(peak - before)} MB, longest stall ${Math.round(bigStalls.at(-1))} ms`,
      );
      await run(makeBigFile, { noteBytes: 3_000_000 });
      note.push((await run(dropToPreview, { people: 1 }, watchStalls)).took);
    }
  } finally {
    await session.close();
  }
} finally {
  home.remove();
}

const r1 = (x) => Math.round(x * 10) / 10;
const frame = median(frames);
const entry = (name, samples, target, baseline = frame) => ({
  name,
  value: r1(median(samples)),
  unit: "ms",
  baseline: r1(baseline),
  ratio: r1(median(samples) / baseline),
  target,
});
const idleStall = median(idleStalls);
const fileMb = bigSize / 1024 / 1024;
const measured = [
  entry("import.vcard_10k", imports, "<= 5000 ms"),
  entry("export.vcard_10k", exports, "<= 1000 ms"),
  entry("import.vcard_50mb", big, "<= 5000 ms"),
  {
    name: "import.vcard_50mb_memory",
    value: r1(median(bigMemory)),
    unit: "MB",
    baseline: r1(fileMb),
    ratio: r1(median(bigMemory) / fileMb),
    target: `<= ${r1(3 * fileMb)} MB`,
  },
  entry("import.vcard_note_3mb", note, "<= 1000 ms"),
  entry("import.vcard_10k_stall", stalls, "<= 50 ms", idleStall),
  entry("import.vcard_50mb_stall", bigStalls, "<= 50 ms", idleStall),
];
console.log(`import: read and previewed after ${r1(median(previews))} ms (median)`);
for (const e of measured) {
  const idle = e.name.endsWith("_stall") ? "idle stall" : "idle frame";
  console.log(
    `${e.name.padEnd(28)} ${`${e.value} ${e.unit}`.padStart(10)}  ${idle} ${e.baseline} ${e.unit}  ${e.target} ${met(e)}`,
  );
}
mergeResults(RESULTS, measured);
