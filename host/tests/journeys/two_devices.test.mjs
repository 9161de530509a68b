// Two desktops and one account, in the real window: a user starts in local use, signs up and
// finds their contacts on a second computer; edits travel both ways; local only keeps changes on
// the device; a cloud that is down loses nothing; end-to-end encryption seals the cloud's copy,
// locks the other computer until it is unlocked, and survives a restart; signing out returns to
// local use. Each computer has its own folders and keyring; the cloud is a throwaway one.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { WAIT_MS, waitUntil } from "../desktop/harness.mjs";
import { startCloud } from "./cloud.mjs";
import { signIn, signInScreen, signUp } from "./account.mjs";
import { startDevice } from "./device.mjs";
import { edit, grid, panel, peopleView } from "./people.mjs";
import { button, buttonWith, dialog, field, row, text, textContaining, toast } from "./user.mjs";

const PASSWORD = "Kithra-journey-1!";
const email = `journey-${Date.now()}@example.test`;
const PEOPLE = [
  { name: "王小明", company: "星河科技" },
  { name: "李华", company: "青禾资本" },
  { name: "Ann Lee", company: "Northwind" },
];
const TAG = "球友";

let cloud;
let A; // the first computer
let B; // the second
let a; // the user at A's window
let b; // the user at B's window
let userId;

before(async () => {
  cloud = await startCloud();
  A = await startDevice("A");
  B = await startDevice("B");
});

after(async () => {
  await A?.remove();
  await B?.remove();
  await cloud?.remove();
});

const syncDialog = dialog("同步设置");
const pendingCount = `${syncDialog}//*[normalize-space(text())="待同步改动"]/following-sibling::*[1]`;
const failureToast = `//*[@role="status" and starts-with(normalize-space(.), "⚠ 同步失败：")]`;

async function openSync(u) {
  if (!(await u.shows(syncDialog))) await u.click(buttonWith("同步设置"));
  await u.see(syncDialog);
}

/**
 * Waits until sync settings show `n` pending changes. The panel counts them when it opens, so a
 * change made by a pass in the background shows when the user looks again: close, open.
 */
async function pendingIs(u, n) {
  const want = `${n} 项`;
  let seen = null;
  for (const deadline = Date.now() + WAIT_MS; Date.now() < deadline;) {
    await openSync(u);
    try {
      return await u.readsAs(pendingCount, want, 1500);
    } catch {
      seen = await u.read(pendingCount);
    }
    await closeSync(u);
  }
  assert.equal(seen, want, "the pending count");
}

async function closeSync(u) {
  await u.click(button("✕", syncDialog));
  await u.gone(syncDialog);
}

async function newContact(u, { name, company }) {
  await u.click(button("新建联系人"));
  const d = dialog("新建联系人");
  await u.type(field("必填", d), name);
  await u.type(field("公司", d), company);
  await u.click(button("创建", d));
  await u.see(toast(`✓ 已创建「${name}」`));
  // The new contact opens in the panel; close it again.
  await u.click(button("关闭", panel));
}

/** Waits until the people list's row of `name` shows `part` (its role, company, or tag). */
const rowShows = (u, name, part) => u.see(textContaining(part, row(name)));

async function eventually(read, expected) {
  let last;
  await waitUntil(async () => JSON.stringify((last = await read())) === JSON.stringify(expected), "").catch(() => {});
  assert.deepEqual(last, expected);
}

/** The account's contacts as the cloud holds them, with their tag's name. */
const cloudContacts = () =>
  cloud.sql(
    "SELECT c.name, c.role, c.company, c.phone, t.name AS tag FROM public.contacts c " +
      "LEFT JOIN public.rel_categories t ON t.id = c.category_id AND t.deleted_at IS NULL " +
      "WHERE c.user_id = $1 AND c.deleted_at IS NULL ORDER BY c.created_at",
    [userId],
  );
// The new contact dialog stores an empty role or phone as empty text.
const person = (name, { role = "", company, phone = "", tag = null }) => ({ name, role, company, phone, tag });

test("A starts in local use, makes three contacts and a tag, signs up; B signs in and finds them", async () => {
  a = await A.open();
  await a.see(text("还没有联系人"));
  for (const p of PEOPLE) await newContact(a, p);

  // One tag, made in the selection bar and given to all three.
  await peopleView(a);
  for (const { name } of PEOPLE) await a.click(button(`选择 ${name}`));
  await a.click(button("＋ 归类", `//*[@role="toolbar" and @aria-label="批量归类"]`));
  await a.click(button("＋ 新建分类"));
  await a.type(field("分类名，如 客户"), TAG);
  await a.click(button("创建并归类"));
  await a.see(toast("✓ 已归类 3 人"));

  // In local use nothing leaves; the panel names the file that holds it all.
  await pendingIs(a, 4);
  await a.see(text("这些改动留在本地。切回「云同步」后会一次性推送上云。"));
  assert.equal(await a.shows(button("立即同步")), false);
  assert.equal(await a.read(`${syncDialog}//code`), `${A.dataFolder}/kithra.db`);
  await closeSync(a);

  await signInScreen(a);
  await signUp(a, email, PASSWORD);
  [{ id: userId }] = await cloud.sql("SELECT id FROM auth.users WHERE email = $1", [email]);

  // The device's rows were claimed for the account and sent.
  await eventually(
    cloudContacts,
    PEOPLE.map((p) => person(p.name, { ...p, tag: TAG })),
  );
  await pendingIs(a, 0);
  await a.see(`${buttonWith("云同步", syncDialog)}[@aria-pressed="true"]`);
  await closeSync(a);

  b = await B.open();
  await b.see(text("还没有联系人"));
  await signInScreen(b);
  await signIn(b, email, PASSWORD);
  await peopleView(b);
  for (const { name, company } of PEOPLE) {
    await rowShows(b, name, company);
    await b.see(button(TAG, row(name)));
  }
});

test("an edit on B shows on A at its next refresh; a tag deleted on A goes from B", async () => {
  await edit(b, "李华", "公司", "新公司");
  await eventually(async () => (await cloudContacts()).find((c) => c.name === "李华").company, "新公司");
  // A may already have refreshed on its own (the window came to the front); the button does it now.
  await peopleView(a);
  await a.click(buttonWith("刷新数据"));
  await rowShows(a, "李华", "新公司");

  await a.click(buttonWith("管理分类"));
  const manager = dialog("管理分类");
  await a.click(button("删除", manager));
  await a.click(button("确认删", manager));
  await a.see(toast("✓ 已删除分类"));
  await a.click(button("关闭", manager));
  await eventually(async () => (await cloudContacts()).map((c) => c.tag), [null, null, null]);

  await b.click(buttonWith("刷新数据"));
  for (const { name } of PEOPLE) await b.see(button("＋ 归类", row(name)));
  assert.equal(await b.shows(button(TAG, grid)), false);
});

test("in local only an edit on A stays on A; back on cloud sync it goes, and the count returns to 0", async () => {
  await openSync(a);
  await a.click(buttonWith("仅本地（隐私）", syncDialog));
  await a.see(toast("✓ 已切换：仅本地（数据不上传）"));
  await a.gone(button("立即同步"));
  assert.equal(await a.shows(textContaining("端到端加密", syncDialog)), false);
  await pendingIs(a, 0);
  await closeSync(a);

  await edit(a, "王小明", "电话", "13800000000");
  await pendingIs(a, 1);
  await a.see(text("这些改动留在本地。切回「云同步」后会一次性推送上云。"));
  assert.deepEqual(await cloud.sql("SELECT id FROM public.contacts WHERE phone = '13800000000'"), []);

  await a.click(buttonWith("云同步", syncDialog));
  await a.see(toast("✓ 已切换：云同步"));
  await pendingIs(a, 0);
  assert.equal((await cloudContacts()).find((c) => c.name === "王小明").phone, "13800000000");
  await closeSync(a);
});

test("with the cloud down A keeps its edits and sync now says it failed; with the cloud back sync now sends them", async () => {
  await cloud.stop();
  await edit(a, "李华", "职位", "合伙人");
  await edit(a, "Ann Lee", "公司", "Contoso");
  await pendingIs(a, 2);
  await a.click(button("立即同步", syncDialog));
  await a.see(failureToast);
  await pendingIs(a, 2);
  await closeSync(a);
  await rowShows(a, "李华", "合伙人 · 新公司");
  await rowShows(a, "Ann Lee", "Contoso");

  await cloud.start();
  await openSync(a);
  await a.click(button("立即同步", syncDialog));
  await a.see(toast("✓ 已同步"));
  await pendingIs(a, 0);
  await closeSync(a);
  assert.deepEqual(
    (await cloudContacts()).map((c) => [c.name, c.role, c.company]),
    [
      ["王小明", "", "星河科技"],
      ["李华", "合伙人", "新公司"],
      ["Ann Lee", "", "Contoso"],
    ],
  );
});

test("encryption: A seals the cloud's copy; B stays locked with its edit pending until the right passphrase; A restarts unlocked and turns it off", async () => {
  const PASS = "星河-journey-42";
  await openSync(a);
  await a.type(field("加密口令", syncDialog), PASS);
  await a.click(button("启用", syncDialog));
  await a.see(toast("✓ 已启用端到端加密，数据已加密上云"));
  await a.see(text("● 已开启", syncDialog));
  await closeSync(a);
  // An edit made sealed, for B to open once it is unlocked.
  const annInCloud = async () =>
    (await cloud.sql("SELECT enc FROM public.contacts WHERE user_id = $1 ORDER BY created_at", [userId]))[2].enc;
  const annBefore = await annInCloud();
  await edit(a, "Ann Lee", "职位", "顾问");
  await eventually(async () => (await annInCloud()) !== annBefore, true);
  await pendingIs(a, 0);
  await closeSync(a);

  // The cloud holds no personal field in the clear, only envelopes.
  const plain = ["王小明", "星河科技", "李华", "新公司", "合伙人", "Ann Lee", "Contoso", "顾问", "13800000000", TAG];
  const rows = await cloud.sql(
    "SELECT row_to_json(c)::text AS row, c.enc FROM public.contacts c WHERE user_id = $1 " +
      "UNION ALL SELECT row_to_json(t)::text, t.enc FROM public.rel_categories t WHERE user_id = $1",
    [userId],
  );
  assert.equal(rows.length, 4);
  for (const r of rows) {
    assert.ok(r.enc, r.row);
    for (const word of plain) assert.ok(!r.row.includes(word), `${word} in the clear: ${r.row}`);
  }

  // B finds the account sealed at its next pass: locked, its own copy still shown.
  await b.click(buttonWith("刷新数据"));
  await openSync(b);
  await b.see(text("● 已锁定", syncDialog));
  assert.equal(await b.shows(buttonWith("关闭加密")), false);
  await closeSync(b);
  await edit(b, "王小明", "公司", "B公司");
  await pendingIs(b, 1);
  assert.equal(await b.shows(textContaining("顾问", row("Ann Lee"))), false);
  const inClear = await cloud.sql("SELECT id FROM public.contacts c WHERE row_to_json(c)::text LIKE '%B公司%'");
  assert.deepEqual(inClear, []);

  await b.type(field("加密口令", syncDialog), "not-the-passphrase");
  await b.click(button("解锁", syncDialog));
  await b.see(toast("⚠ 口令不正确"));
  await b.see(text("● 已锁定", syncDialog));
  assert.equal(await b.value(field("加密口令", syncDialog)), "");
  await pendingIs(b, 1);
  await b.type(field("加密口令", syncDialog), PASS);
  await b.click(button("解锁", syncDialog));
  await b.see(toast("✓ 已解锁"));
  await b.see(text("● 已开启", syncDialog));
  await pendingIs(b, 0);
  await closeSync(b);
  await rowShows(b, "Ann Lee", "顾问 · Contoso");

  // A restarts: still signed in, still unlocked (it opens B's sealed edit).
  await A.close();
  a = await A.open();
  await a.see(buttonWith(email));
  await peopleView(a);
  await rowShows(a, "王小明", "B公司");
  await openSync(a);
  await a.see(text("● 已开启", syncDialog));

  await a.click(button("关闭加密（把明文重新推上云）", syncDialog));
  await a.see(toast("✓ 已关闭加密"));
  await closeSync(a);
  assert.deepEqual(
    (await cloudContacts()).map((c) => [c.name, c.role, c.company]),
    [
      ["王小明", "", "B公司"],
      ["李华", "合伙人", "新公司"],
      ["Ann Lee", "顾问", "Contoso"],
    ],
  );
  assert.deepEqual(
    await cloud.sql("SELECT enc FROM public.contacts WHERE user_id = $1 AND enc IS NOT NULL", [userId]),
    [],
  );
  assert.deepEqual(await cloud.sql("SELECT user_id FROM public.e2ee_config"), []);
});

test("signing out returns A to local use, and so does its next start", async () => {
  await a.click(buttonWith(email));
  await a.click(button("退出登录"));
  await a.see(buttonWith("本地模式"));
  await A.close();
  a = await A.open();
  await a.see(buttonWith("本地模式"));
  // The account's contacts went with the account.
  await a.see(text("还没有联系人"));
});
