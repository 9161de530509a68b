#!/usr/bin/env node
// The phone's address book in the real window, against a real Radicale holding 5,000 cards.
//
//   carddav.first_sync_5000  s from the click on "连接" in the sync settings (server, user name and
//                            password typed) to the linked section painted with its first pass
//                            done: discovery, every card read and previewed against the contacts
//                            here, the preview accepted at once, 5,000 contacts and links written,
//                            and the first pass. Its baseline is what the server alone takes for
//                            the same reads (the full sync-collection listing and the cards in the
//                            same batches), asked from here with no window in between
//   carddav.idle_pass        ms from the click on "立即同步" to the button painted back with nothing
//                            changed on either side, 5,000 contacts linked. Its baseline is the
//                            server's own answer to the one question such a pass must ask (what
//                            changed since the last token), asked from here
//
// Radicale's storage is filled directly while it is stopped (one .vcf file a card), then its caches
// are built by one listing before anything is measured, as a server in use has them. Each round is
// a fresh computer (own folders and keyring) linking the same book; medians of --runs rounds, with
// several idle passes a round.
//
// usage: node bench/carddav_page.mjs [--runs N] [--results FILE]   (needs a display: with-xvfb)
import { writeFileSync } from "node:fs";
import { join } from "node:path";

import { startDevice } from "../host/tests/journeys/device.mjs";
import { button, field, text } from "../host/tests/journeys/user.mjs";
import { phoneCard } from "../host/tests/phone_cards.mjs";
import { startRadicale } from "../host/tests/radicale.mjs";
import { inPage } from "./page.mjs";
import { benchOptions, median, mergeResults, met } from "./results.mjs";

const { runs: RUNS, results: RESULTS } = benchOptions(3);
const CARDS = 5000;
const IDLE_PASSES = 7;
// As the window asks for cards: this many to one multiget.
const BATCH = 200;

const SYNC = (token) =>
  '<?xml version="1.0" encoding="utf-8"?><d:sync-collection xmlns:d="DAV:">' +
  `<d:sync-token>${token}</d:sync-token><d:sync-level>1</d:sync-level><d:prop><d:getetag/></d:prop></d:sync-collection>`;
const MULTIGET = (hrefs) =>
  '<?xml version="1.0" encoding="utf-8"?><c:addressbook-multiget xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:carddav">' +
  `<d:prop><d:getetag/><c:address-data/></d:prop>${hrefs.map((h) => `<d:href>${h}</d:href>`).join("")}</c:addressbook-multiget>`;

/** The server's listing of the book: its hrefs and sync token. */
async function listing(radicale, token = "") {
  const res = await radicale.request("REPORT", radicale.book, SYNC(token), {
    Depth: "0",
    "Content-Type": "application/xml",
  });
  const body = await res.text();
  if (res.status !== 207) throw new Error(`sync-collection answered ${res.status}`);
  return {
    hrefs: [...body.matchAll(/<[^>]*href>([^<]+\.vcf)</g)].map((m) => m[1]),
    token: /sync-token>([^<]+)</.exec(body)[1],
  };
}

/** What the server alone takes for the first sync's reads, in ms. */
async function serverFirstRead(radicale) {
  const start = performance.now();
  const { hrefs } = await listing(radicale);
  for (let i = 0; i < hrefs.length; i += BATCH) {
    const res = await radicale.request("REPORT", radicale.book, MULTIGET(hrefs.slice(i, i + BATCH)), {
      Depth: "1",
      "Content-Type": "application/xml",
    });
    await res.text();
  }
  return performance.now() - start;
}

/** What the server alone takes to say that nothing changed since `token`, in ms. */
async function serverIdle(radicale, token) {
  const start = performance.now();
  const { hrefs } = await listing(radicale, token);
  if (hrefs.length > 0) throw new Error("the book changed meanwhile");
  return performance.now() - start;
}

/** Runs in the page: clicks "连接" and waits for the preview, accepts it, waits for the first pass. */
async function firstSync({ cards }, { painted, until, button }) {
  const section = () => document.querySelector('section[aria-label="手机通讯录（CardDAV）"]');
  const count = new Intl.NumberFormat("zh-CN").format(cards);
  const start = performance.now();
  button("连接", section()).click();
  const link = await until(
    "the preview",
    () => section()?.textContent.includes(`${count} 张名片`) && button("关联并同步", section()),
    {
      tries: 60000,
    },
  );
  const previewed = performance.now() - start;
  link.click();
  await until("the first pass", () => section()?.textContent.includes("上次同步："), { tries: 60000 });
  await painted();
  return { took: performance.now() - start, previewed };
}

/**
 * Runs in the page: clicks "立即同步" and answers ms to the button painted back. The button is
 * off while the pass runs; every change of it is seen by a mutation observer, however short.
 */
async function idlePass(_, { painted, until, button }) {
  const section = document.querySelector('section[aria-label="手机通讯录（CardDAV）"]');
  const now = button("立即同步", section);
  let was = false;
  let done = false;
  const seen = new MutationObserver(() => {
    const b = button("立即同步", section) ?? button("同步中…", section);
    if (b?.disabled) was = true;
    else if (was) done = true;
  });
  seen.observe(section, { subtree: true, childList: true, attributes: true, characterData: true });
  const start = performance.now();
  now.click();
  await until("the pass to end", () => done, { tries: 60000 });
  seen.disconnect();
  await painted();
  const took = performance.now() - start;
  if (section.querySelector('[role="alert"]')) throw new Error(`the pass failed: ${section.textContent}`);
  return took;
}

const radicale = await startRadicale();
const firsts = [];
const previews = [];
const idles = [];
const serverFirsts = [];
const serverIdles = [];
try {
  await radicale.stopServer();
  for (let i = 0; i < CARDS; i++) {
    const n = String(i).padStart(5, "0");
    writeFileSync(
      join(radicale.folder, `p${n}.vcf`),
      phoneCard(
        `p${n}`,
        `Person ${n}`,
        `TEL;TYPE=CELL:+1 555 ${n}`,
        `EMAIL;TYPE=INTERNET:p${n}@example.com`,
        `ORG:Company ${i % 300}`,
        "TITLE:Engineer",
      ),
    );
  }
  await radicale.start();
  const warm = Date.now();
  await serverFirstRead(radicale); // builds the server's caches; not counted
  console.log(`Radicale read ${CARDS} new cards in ${Math.round((Date.now() - warm) / 1000)} s`);

  for (let round = 0; round < RUNS; round++) {
    serverFirsts.push(await serverFirstRead(radicale));
    const device = await startDevice(`carddav-bench-${round}`);
    try {
      const u = await device.open();
      await u.see(text("还没有联系人"));
      await u.session.post("/timeouts", { script: 600_000 });
      await u.click(`//button[contains(normalize-space(.), "同步设置")]`);
      const section = `//section[@aria-label="手机通讯录（CardDAV）"]`;
      await u.type(field("服务器地址", section), radicale.origin);
      await u.type(field("用户名", section), radicale.user);
      await u.type(field("密码（或应用专用密码）", section), radicale.password);
      const first = await inPage(u.session, firstSync, { cards: CARDS });
      firsts.push(first.took);
      previews.push(first.previewed);
      console.log(
        `round ${round}: first sync ${Math.round(first.took)} ms (previewed after ${Math.round(first.previewed)} ms)`,
      );
      await u.see(button("立即同步", section));
      const { token } = await listing(radicale);
      await inPage(u.session, idlePass, {}); // the first after linking reads everything once
      for (let i = 0; i < IDLE_PASSES; i++) {
        idles.push(await inPage(u.session, idlePass, {}));
        serverIdles.push(await serverIdle(radicale, token));
      }
      console.log(`round ${round}: idle passes ${idles.slice(-IDLE_PASSES).map(Math.round).join(", ")} ms`);
    } finally {
      await device.remove();
    }
  }
} finally {
  await radicale.stop();
}

const r1 = (x) => Math.round(x * 10) / 10;
const firstS = median(firsts) / 1000;
const serverFirstS = median(serverFirsts) / 1000;
const idle = median(idles);
const serverIdleMs = median(serverIdles);
const measured = [
  {
    name: "carddav.first_sync_5000",
    value: r1(firstS),
    unit: "s",
    baseline: r1(serverFirstS),
    ratio: r1(firstS / serverFirstS),
    target: "<= 15 s",
  },
  {
    name: "carddav.idle_pass",
    value: r1(idle),
    unit: "ms",
    baseline: r1(serverIdleMs),
    ratio: r1(idle / serverIdleMs),
    target: "<= 200 ms",
  },
];
console.log(`first sync: previewed after ${r1(median(previews) / 1000)} s (median)`);
console.log(`idle pass: ${r1(idle - serverIdleMs)} ms of it beyond the server's own answer (medians)`);
for (const e of measured)
  console.log(
    `${e.name.padEnd(26)} ${`${e.value} ${e.unit}`.padStart(10)}  server alone ${e.baseline} ${e.unit}  ${e.target} ${met(e)}`,
  );
mergeResults(RESULTS, measured);
