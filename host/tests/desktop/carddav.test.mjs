// The phone's address book, linked in the real window: a wrong password is named; the cards a phone
// put on the server (one vCard 3.0 with a photo and two numbers) become contacts after the first
// sync's preview; from then on edits, a conflict, deletions on each side and an outage leave both
// sides equal, with the photo and the second number kept on the card; a pass that would delete more
// than a tenth of the linked contacts asks first. One window, one Radicale, driven as a user.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { startDevice } from "../journeys/device.mjs";
import { edit as editContact, grid, panel, peopleView as showPeople } from "../journeys/people.mjs";
import { button, buttonWith, dialog, field, row, text, textContaining } from "../journeys/user.mjs";
import { PHONE_CARD, phoneCard } from "../phone_cards.mjs";
import { startRadicale } from "../radicale.mjs";

// Ann as her phone wrote her, ten more people, and two cards of one person under two names.
const CARDS = [
  ["ann.vcf", PHONE_CARD],
  ...Array.from({ length: 10 }, (_, i) => {
    const n = String(i + 1).padStart(2, "0");
    return [`p${n}.vcf`, phoneCard(`p${n}`, `Person ${n}`, `TEL;TYPE=CELL:+1 555 01${n}`, `ORG:Company ${n}`)];
  }),
  ["lin.vcf", phoneCard("lin", "Lin Wei", "EMAIL;TYPE=INTERNET:lin@example.com", "ORG:Lin Studio")],
  ["wei.vcf", phoneCard("wei", "Wei Lin", "EMAIL;TYPE=INTERNET:lin@example.com", "TITLE:Designer")],
];

let radicale;
let device;
let u; // the user at the window

before(async () => {
  radicale = await startRadicale();
  for (const [name, card] of CARDS) {
    const put = await radicale.request("PUT", `${radicale.book}${name}`, card, { "Content-Type": "text/vcard" });
    assert.equal(put.status, 201, `PUT ${name}`);
  }
  device = await startDevice("carddav");
  u = await device.open();
  await u.see(text("还没有联系人"));
});

after(async () => {
  await device?.remove();
  await radicale?.stop();
});

const syncDialog = dialog("同步设置");
const section = `${syncDialog}//section[@aria-label="手机通讯录（CardDAV）"]`;
const alert = `${section}//*[@role="alert"]`;

async function openSync() {
  if (!(await u.shows(syncDialog))) await u.click(buttonWith("同步设置"));
  await u.see(section);
}

async function closeSync() {
  if (!(await u.shows(syncDialog))) return;
  await u.click(button("✕", syncDialog));
  await u.gone(syncDialog);
}

async function peopleView() {
  await closeSync();
  await showPeople(u);
}

/**
 * "Sync now" in the section; then waits until `done()` holds (what the pass was to do) and the
 * button is back (the pass has ended).
 */
async function syncNow(done, what) {
  await openSync();
  await u.click(button("立即同步", section));
  if (!done) return;
  await u.until(done, what);
  await openSync();
  await u.see(button("立即同步", section));
}

/** The section's line about the last pass reads `line`. */
const lastPass = (line) => async () => {
  await openSync();
  return u.shows(text(line, section));
};

/** Leaves the sync settings, then changes one field of a contact's panel. */
async function edit(name, caption, value) {
  await closeSync();
  await editContact(u, name, caption, value);
}

/** A card as the server holds it now: its status, unfolded lines and ETag. */
async function card(name) {
  const res = await radicale.request("GET", `${radicale.book}${name}`);
  const body = await res.text();
  return { status: res.status, lines: body.replace(/\r?\n[ \t]/g, "").split(/\r?\n/), etag: res.headers.get("ETag") };
}

/** The phone writes a card over the version it last read. */
async function phoneWrites(name, change) {
  const now = await card(name);
  const lines = change(now.lines.filter((l) => l !== ""));
  const put = await radicale.request("PUT", `${radicale.book}${name}`, lines.join("\r\n") + "\r\n", {
    "Content-Type": "text/vcard",
    "If-Match": now.etag,
  });
  assert.ok(put.status < 300, `the phone's PUT of ${name} answered ${put.status}`);
}

async function phoneDeletes(name) {
  const del = await radicale.request("DELETE", `${radicale.book}${name}`);
  assert.ok(del.status < 300, `the phone's DELETE of ${name} answered ${del.status}`);
}

/** Names of the people list, sorted. */
async function listed() {
  await peopleView();
  return (
    await u.session.execute(
      `return [...document.querySelectorAll('[role="row"] .people-name')].map((n) => n.textContent).sort()`,
    )
  ).filter(Boolean);
}

const PEOPLE = ["Ann Lee", "Lin Wei", "Wei Lin", ...CARDS.slice(1, 11).map(([, c]) => /FN:(.*)/.exec(c)[1])].sort();

test("a wrong password is named; the right one shows the preview, and linking makes every card a contact", async () => {
  await openSync();
  await u.type(field("服务器地址", section), radicale.origin);
  await u.type(field("用户名", section), radicale.user);
  await u.type(field("密码（或应用专用密码）", section), "not the password");
  await u.click(button("连接", section));
  await u.readsAs(alert, "用户名或密码错误");

  await u.type(field("密码（或应用专用密码）", section), radicale.password);
  await u.click(button("连接", section));
  await u.see(text(`${CARDS.length} 张名片，其中 0 张像已有的人。`, section));
  await u.click(button("关联并同步", section));
  await u.see(text(`已关联：${radicale.origin}`, section));
  await u.see(text("上次同步：收到 0，送出 0", section));
  assert.equal(await u.shows(alert), false);

  assert.deepEqual(await listed(), PEOPLE);
  await u.see(textContaining("Company 03", row("Person 03")));
});

test("both sides changed the same field: the newer side wins, the other value is kept in the notes", async () => {
  await edit("Person 02", "公司", "Kithra Corp");
  // The phone's change is the later one, by its REV.
  const later = new Date(Date.now() + 3_600_000).toISOString().replace(/\.\d+/, "");
  await phoneWrites("p02.vcf", (lines) =>
    lines.map((l) => (l.startsWith("ORG:") ? "ORG:Phone Corp" : l.startsWith("REV:") ? `REV:${later}` : l)),
  );
  await syncNow(lastPass("上次同步：收到 1，送出 1"), "the conflict's pass");
  await peopleView();
  await u.see(textContaining("Phone Corp", row("Person 02")));
  await u.click(text("Person 02", grid));
  const notes = await u.value(field("记点什么…", panel));
  assert.match(notes, /Kithra Corp/);
  await u.click(button("关闭", panel));
  const there = await card("p02.vcf");
  assert.ok(there.lines.includes("ORG:Phone Corp"), there.lines.join("\n"));
  assert.ok(
    there.lines.some((l) => l.startsWith("NOTE:") && l.includes("Kithra Corp")),
    there.lines.join("\n"),
  );
});

test("an edit in Kithra reaches the phone's card and keeps its photo, second number and address", async () => {
  await edit("Ann Lee", "电话", "+1 555 0303");
  await syncNow(lastPass("上次同步：收到 0，送出 1"), "the edit's pass");
  const { lines } = await card("ann.vcf");
  assert.ok(lines.includes("TEL;TYPE=CELL:+1 555 0303"), lines.join("\n"));
  assert.ok(lines.includes("TEL;TYPE=WORK:+1 555 0202"), lines.join("\n"));
  assert.ok(lines.includes("ADR;TYPE=HOME:;;1 Main St;Springfield;IL;62701;USA"), lines.join("\n"));
  assert.match(lines.find((l) => l.startsWith("PHOTO")) ?? "", /iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJ/);
});

test("a card deleted on the phone goes from Kithra, and a contact merged away in Kithra goes from the server", async () => {
  await phoneDeletes("p01.vcf");
  await syncNow(lastPass("上次同步：收到 0，送出 0"), "the deletion's pass");
  assert.equal(await u.shows(alert), false);
  assert.deepEqual(
    await listed(),
    PEOPLE.filter((n) => n !== "Person 01"),
  );

  // Lin Wei and Wei Lin share an address: Kithra offers to merge them, keeping Lin Wei.
  await u.click(buttonWith("可能重复"));
  await u.click(button("合并…"));
  const merge = dialog("合并联系人");
  await u.see(merge);
  await u.click(button("合并", merge));
  await u.gone(merge);
  const said = await u.read(`//*[@role="status" and starts-with(normalize-space(.), "✓ 已合并到")]`);
  const keptName = /「(.*)」/.exec(said)[1];
  const [goneName, goneCard, keptCard] =
    keptName === "Lin Wei" ? ["Wei Lin", "wei.vcf", "lin.vcf"] : ["Lin Wei", "lin.vcf", "wei.vcf"];
  await syncNow(async () => (await card(goneCard)).status === 404, `${goneCard} to go from the server`);
  const keptThere = await card(keptCard);
  assert.equal(keptThere.status, 200);
  assert.ok(keptThere.lines.includes(`FN:${keptName}`), keptThere.lines.join("\n"));
  assert.ok(!(await listed()).includes(goneName));
});

test("the server stopped: the pass names the fault, loses nothing, and the next one after it is back sends the edit", async () => {
  await edit("Person 04", "职位", "Captain");
  await radicale.stopServer();
  await syncNow(() => u.shows(alert), "the fault");
  await u.readsAs(alert, "找不到服务器");
  await peopleView();
  await u.see(textContaining("Captain", row("Person 04")));

  await radicale.start();
  await syncNow(async () => (await card("p04.vcf")).lines.includes("TITLE:Captain"), "the edit on the server");
  assert.equal(await u.shows(alert), false);
  const { lines } = await card("p04.vcf");
  assert.ok(lines.includes("TITLE:Captain"), lines.join("\n"));
  assert.ok(lines.includes("ORG:Company 04"), lines.join("\n"));
});

test("more than a tenth deleted on the phone asks first: kept when declined, asked again, gone when agreed", async () => {
  await phoneDeletes("p05.vcf");
  await phoneDeletes("p06.vcf");
  const question = `${section}//*[@role="alert" and .//*[normalize-space(text())="这次同步会删除 2 位联系人。要删除吗？"]]`;

  // The pass waits on the question.
  await syncNow();
  await u.click(button("保留", question));
  await u.gone(question);
  await u.see(button("立即同步", section));
  let names = await listed();
  assert.ok(names.includes("Person 05") && names.includes("Person 06"), names.join(", "));

  await syncNow();
  await u.click(button("删除", question));
  await u.gone(question);
  await u.see(button("立即同步", section));
  names = await listed();
  assert.ok(!names.includes("Person 05") && !names.includes("Person 06"), names.join(", "));
});
