#!/usr/bin/env node
// Sync settings in the real window, with a large first push waiting.
//
//   sync.settings_open     ms from the click on the sidebar's sync settings to the panel painted
//                          with the pending count read afresh (one more change is made before each
//                          opening), 10,000 new contacts waiting
//   sync.now_10k_window    s from the click on "立即同步" to the pending count painted at 0, with
//                          10,000 new contacts waiting (the push, the pass's pull, the count)
//
// One computer as in the journeys (its own folders and keyring), signed up through the overlay
// to a throwaway local cloud at the interface's built-in address; run it in a private network
// (scripts/private-network.sh) so that address is free. Before each round 10,000 contacts are put
// into the local store through the SQL bridge, unsynchronised, as a user's store holds them after
// an import. The page is driven from its own script; "painted" is the first timer after the next
// animation frame, and the baseline column of sync.settings_open is one such frame with nothing
// changed. Medians of --runs rounds; the counts shown while a sync now ran are printed too.
//
// usage: node bench/sync_page.mjs [--runs N] [--results FILE]   (needs a display: with-xvfb)

import { startCloud } from "../host/tests/journeys/cloud.mjs";
import { startDevice } from "../host/tests/journeys/device.mjs";
import { button, buttonWith, field } from "../host/tests/journeys/user.mjs";
import { inPage } from "./page.mjs";
import { benchOptions, median, mergeResults, met } from "./results.mjs";

const { runs: RUNS, results: RESULTS } = benchOptions(3);
const CONTACTS = 10000;

/**
 * Runs in the page: refreshes (so that no refresh on focus comes for the next 15 s and pushes the
 * rows first), then puts `n` new contacts of `userId` into the local store, unsynchronised.
 */
async function addContacts({ userId, n, refresh = true }) {
  if (refresh) {
    [...document.querySelectorAll("button")].find((b) => b.textContent.includes("刷新数据")).click();
    while (![...document.querySelectorAll("button")].some((b) => b.textContent.includes("刷新数据") && !b.disabled))
      await new Promise((r) => setTimeout(r, 20));
  }
  const invoke = window.__KITHRA_IPC__.invoke;
  const now = new Date().toISOString();
  const columns = "id,user_id,name,company,strength,created_at,updated_at,synced";
  for (let at = 0; at < n; at += 500) {
    const values = [];
    for (let i = at; i < Math.min(n, at + 500); i++)
      values.push(crypto.randomUUID(), userId, `联系人${i}`, `公司${i % 300}`, i % 101, now, now, 0);
    await invoke("plugin:sql|execute", {
      db: "sqlite:kithra.db",
      query: `INSERT INTO contacts (${columns}) VALUES ${Array(values.length / 8)
        .fill("(?,?,?,?,?,?,?,?)")
        .join(",")}`,
      values,
    });
  }
}

/** Runs in the page: opens sync settings `runs` times, then a sync now; milliseconds. */
async function pageBenchmark({ runs, pending, userId }, tools, addContacts) {
  const { painted, sleep, button } = tools;
  const until = (what, test) => tools.until(what, test, { detail: () => ` (the count reads ${count()})` });
  const dialog = () => document.querySelector('[role="dialog"][aria-label="同步设置"]');
  const count = () =>
    [...(dialog()?.querySelectorAll("span") ?? [])].find((s) => s.textContent === "待同步改动")?.nextElementSibling
      ?.textContent;
  const opener = [...document.querySelectorAll("button")].find((b) => b.textContent.includes("同步设置"));

  // A spoiled round before may have left the panel open.
  dialog()?.querySelector('button[aria-label="关闭"]').click();
  await until("the panel closed", () => !dialog());

  // Each opening follows a new change, so that the count shown must be read again.
  const open = [];
  for (let i = 0; i < runs; i++) {
    await addContacts({ userId, n: 1, refresh: false });
    pending += 1;
    await sleep(200);
    const start = performance.now();
    opener.click();
    await until("the pending count", () => count() === `${pending} 项`);
    await painted();
    open.push(performance.now() - start);
    dialog().querySelector('button[aria-label="关闭"]').click();
    await until("the panel closed", () => !dialog());
  }

  // A frame in which nothing changes (the graph animates behind): no measure goes under it.
  const frame = [];
  for (let i = 0; i < runs * 2; i++) {
    const start = performance.now();
    await painted();
    frame.push(performance.now() - start);
  }

  opener.click();
  await until("the pending count", () => count() === `${pending} 项`);
  await painted();
  const seen = [];
  const start = performance.now();
  button("立即同步").click();
  for (;;) {
    const now = count();
    if (seen.at(-1) !== now) seen.push(now);
    if (now === "0 项") break;
    await new Promise((r) => requestAnimationFrame(r));
  }
  await painted();
  const syncNow = performance.now() - start;
  await until("the sync to end", () => button("立即同步"));
  dialog().querySelector('button[aria-label="关闭"]').click();
  return { open, frame, syncNow, seen };
}

const cloud = await startCloud();
const computer = await startDevice("bench");
const rounds = [];
try {
  const u = await computer.open();
  const email = `bench-${Date.now()}@example.test`;
  await u.click(buttonWith("本地模式"));
  await u.click(button("登录 / 注册"));
  await u.click(button("没有账号？注册"));
  await u.type(field("邮箱"), email);
  await u.type(field("密码"), "Kithra-bench-1!");
  await u.click(`//input[@type="checkbox"]`);
  await u.click(button("创建账号"));
  await u.see(buttonWith(email));
  const [{ id: userId }] = await cloud.sql("SELECT id FROM auth.users WHERE email = $1", [email]);
  const { session } = u;
  await session.post("/timeouts", { script: 600_000 });
  const run = (fn, args) => inPage(session, fn, args, addContacts);
  // The window's own background pass (every 45 s) may push some of the rows while a round waits
  // for its count: such a round is told and run again.
  for (let tries = 0; rounds.length < RUNS && tries < RUNS * 2; tries++) {
    await run(addContacts, { userId, n: CONTACTS });
    try {
      rounds.push(await run(pageBenchmark, { runs: 3, pending: CONTACTS, userId }));
    } catch (e) {
      console.log(`a round spoiled, run again: ${e.message.split("\n")[0]}`);
    }
  }
  if (rounds.length < RUNS) throw new Error("too many rounds spoiled");
} finally {
  await computer.remove();
  await cloud.remove();
}

const r1 = (x) => Math.round(x * 10) / 10;
const frame = median(rounds.flatMap((r) => r.frame));
for (const [i, r] of rounds.entries())
  console.log(`round ${i + 1}: counts shown during sync now: ${r.seen.join(", ")}`);
const measured = [
  {
    name: "sync.settings_open",
    value: r1(median(rounds.flatMap((r) => r.open))),
    unit: "ms",
    // For reading the number on a busy machine: one frame with nothing changed; the target is a bound.
    baseline: r1(frame),
    ratio: r1(median(rounds.flatMap((r) => r.open)) / frame),
    target: "<= 100 ms",
  },
  {
    name: "sync.now_10k_window",
    value: Math.round(median(rounds.map((r) => r.syncNow))) / 1000,
    unit: "s",
    baseline: null,
    ratio: null,
    target: "<= 4 s",
  },
];
for (const e of measured) {
  const idle = e.baseline === null ? "" : `  idle frame ${e.baseline} ms`;
  console.log(`${e.name.padEnd(28)} ${`${e.value} ${e.unit}`.padStart(10)}${idle}  ${e.target} ${met(e)}`);
}
mergeResults(RESULTS, measured);
