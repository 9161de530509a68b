// Export and import through the system's file dialogs in the real window, driven as a person at
// the keyboard would: the vCard lands where the path typed into the save dialog says, a cancelled
// or declined save writes nothing, and a second window on a fresh data folder reads the file back
// through the open dialog to the same contacts.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { chmodSync, mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { startSession, tempHome, waitUntil, xdotool } from "./harness.mjs";

// Awkward values: separators that vCard escapes, a line break, a backslash, non-Latin text and a
// note long enough to be folded across lines in the middle of multi-byte characters.
const PEOPLE = [
  {
    name: "王小明",
    company: "Acme, Inc.; R&D",
    role: "工程师",
    phone: "+86 138 0000 0000",
    email: "wang@example.com",
    city: "上海",
    birthday: "1990-02-03",
    notes: "见于深圳的年会，聊了很久关于开源硬件、家乡的茶和下一次徒步的路线安排\n喜欢乌龙茶",
  },
  {
    name: "Zoë O'Brien",
    company: "Brown; Sons",
    role: "",
    phone: "",
    email: "zoe@example.com",
    city: "Dublin, IE",
    birthday: "",
    notes: "first line\nsecond, with a \\ backslash",
  },
];
const FIELDS = ["name", "company", "role", "phone", "email", "city", "birthday", "notes"];

const CHINESE = { LANGUAGE: "", LC_ALL: "", LC_MESSAGES: "", LANG: "zh_CN.UTF-8" };

let home;
let session;
let folder; // where the exports go: a space and non-Latin characters in its name
let saved; // the vCard the first test saves, which the import test reads

before(async () => {
  home = tempHome();
  folder = join(home.root, "导出 files");
  mkdirSync(folder);
  saved = join(folder, "联系人.vcf");
  session = await startSession({ ...home.env, ...CHINESE });
  await session.waitForLoad();
  await until(() => page(session, `return document.querySelector(".empty-title") !== null`), "the empty workspace");
  const failed = await session.executeAsync(
    `const [people, fields, done] = arguments;
    (async () => {
      const invoke = window.__KITHRA_IPC__.invoke;
      const user = localStorage.getItem("kithra_device_id");
      const now = new Date().toISOString();
      for (const [i, p] of people.entries()) {
        await invoke("plugin:sql|execute", {
          db: "sqlite:kithra.db",
          query: "INSERT INTO contacts (id, user_id, created_at, updated_at, " + fields.join(", ") + ") " +
            "VALUES (?, ?, ?, ?, " + fields.map(() => "?").join(", ") + ")",
          values: ["t" + i, user, now, now, ...fields.map((f) => p[f])],
        });
      }
    })().then(() => done(null), (e) => done(String(e)));`,
    PEOPLE,
    FIELDS,
  );
  assert.equal(failed, null);
  // The empty workspace's refresh reads them in.
  await press(session, "刷新看看");
  await press(session, "人脉");
  await until(
    () => page(session, `return document.querySelectorAll('[role="row"][data-index]').length === 2`),
    "the list",
  );
});

after(async () => {
  await session?.close();
  home?.remove();
});

/** Polls `check` until it answers something truthy; a busy machine gets half a minute. */
const until = waitUntil;

/** What a script in the page answers; null while the page is between documents. */
const page = (s, script) => s.execute(script).catch(() => null);

/**
 * Clicks the element `tag` (a button unless told) whose text is `text` once it is there and enabled,
 * with WebDriver's own click, as a pointer would.
 */
async function press(s, text, tag = "button") {
  const xpath = `//${tag}[normalize-space()="${text}"]${tag === "label" ? "" : "[not(@disabled)]"}`;
  await until(async () => {
    try {
      const found = await s.post("/element", { using: "xpath", value: xpath });
      await s.post(`/element/${Object.values(found)[0]}/click`, {});
      return true;
    } catch {
      return false; // not there yet, or still moving in
    }
  }, `${text} to click`);
}

const toast = (s) => page(s, `return document.querySelector(".toast")?.textContent ?? null`);
const dialogOpen = (s) => page(s, `return document.querySelector('[role="dialog"]') !== null`);

/** xdotool's answer, or null where it fails (nothing matched, or the window went meanwhile). */
function ask(...args) {
  try {
    return execFileSync("xdotool", args, { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] }).trim();
  } catch {
    return null;
  }
}

/** The visible windows of Kithra's class, with their titles. */
const windows = () =>
  (ask("search", "--onlyvisible", "--class", "kithra")?.split("\n") ?? []).map((id) => ({
    id,
    title: ask("getwindowname", id),
  }));

/** The system's file dialog, a top-level window of its own titled as the page asked. */
const fileDialog = (title) => until(() => windows().find((w) => w.title === title)?.id, `the dialog "${title}"`);

const gone = (id) => !windows().some((w) => w.id === id);
const closed = (id) => until(() => gone(id), "the dialog to close");

/**
 * Keys pressed in window `id`, after it has the focus; `text` typed in between when given. A
 * character the keyboard map lacks is typed through a key that xdotool maps to it for the moment
 * and maps back right after; a busy dialog that reads the key late reads the wrong character, so
 * each such character goes alone, with time for the dialog to take it.
 */
function keys(id, ...pressed) {
  xdotool("windowactivate", "--sync", id);
  for (const k of pressed) {
    if (typeof k === "string") {
      xdotool("key", "--clearmodifiers", k);
      continue;
    }
    for (const run of k.text.match(/[\x20-\x7e]+|[^\x20-\x7e]/gu) ?? []) {
      xdotool("type", "--clearmodifiers", "--delay", "30", run);
      if (!/^[\x20-\x7e]/.test(run)) execFileSync("sleep", ["0.25"]);
    }
  }
}

/**
 * Presses Return in file dialog `id` until `done()` holds, as a person presses again when nothing
 * happened: GTK leaves its accept button insensitive, and Return without effect, until it has
 * looked up in the background the folder of a path typed into the dialog.
 */
async function accept(id, done, what) {
  for (let attempt = 0; attempt < 15; attempt++) {
    keys(id, "Return");
    for (const deadline = Date.now() + 2000; Date.now() < deadline;) {
      if (await done()) return;
      await new Promise((r) => setTimeout(r, 50));
    }
  }
  throw new Error(`timed out waiting for ${what}`);
}

/** Opens Export in the people view with vCard and clicks "保存…": answers the save dialog. */
async function startExport() {
  await until(async () => (await toast(session)) === null && !(await dialogOpen(session)), "a quiet page");
  await press(session, "导出");
  await press(session, "vCard 4.0（.vcf）", "label");
  await press(session, "保存…");
  return fileDialog("导出与备份");
}

/** A vCard's content lines, unfolded, in its cards. */
const cards = (text) =>
  text
    .replace(/\r\n[ \t]/g, "")
    .split("\r\n")
    .join("\n")
    .split(/^END:VCARD$/m)
    .map((c) => c.trim().split("\n"))
    .filter((lines) => lines[0] === "BEGIN:VCARD");

test("the vCard saved at the path typed into the save dialog holds the contacts", async () => {
  const dialog = await startExport();
  // The name field holds the offered name; a full path typed over it picks the folder too.
  keys(dialog, "ctrl+a", { text: saved });
  await accept(dialog, () => gone(dialog), "the save dialog to close");
  assert.equal(await until(() => toast(session), "the toast"), "✓ 已导出 2 位联系人");

  const text = readFileSync(saved, "utf8");
  const longest = Math.max(...text.split("\r\n").map((l) => Buffer.byteLength(l)));
  assert.ok(longest <= 75, `a line of ${longest} octets`);
  const found = cards(text).map((lines) => lines.filter((l) => /^(VERSION|FN|ORG|NOTE|ADR)[:;]/.test(l)));
  assert.deepEqual(found, [
    [
      "VERSION:4.0",
      "FN:王小明",
      "ORG:Acme\\, Inc.\\; R&D",
      "ADR:;;;上海;;;",
      "NOTE:见于深圳的年会，聊了很久关于开源硬件、家乡的茶和下一次徒步的路线安排\\n喜欢乌龙茶",
    ],
    [
      "VERSION:4.0",
      "FN:Zoë O'Brien",
      "ORG:Brown\\; Sons",
      "ADR:;;;Dublin\\, IE;;;",
      "NOTE:first line\\nsecond\\, with a \\\\ backslash",
    ],
  ]);
});

test("a cancelled save dialog writes nothing and shows no error", async () => {
  const before = readFileSync(saved, "utf8");
  const dialog = await startExport();
  keys(dialog, "Escape");
  await closed(dialog);
  await until(async () => !(await dialogOpen(session)), "the export dialog to close");
  assert.equal(await toast(session), null);
  assert.deepEqual(readdirSync(folder), ["联系人.vcf"]);
  assert.equal(readFileSync(saved, "utf8"), before);
});

// GTK asks before replacing a file; only a yes replaces it, and a private file stays private.
test("saving over a file asks first: declined it stays, accepted it is replaced and keeps its permissions", async () => {
  const kept = join(folder, "kept.vcf");
  writeFileSync(kept, "what was here");
  chmodSync(kept, 0o600);

  for (const [answer, replaced] of [
    ["Escape", false],
    ["Return", true],
  ]) {
    const dialog = await startExport();
    keys(dialog, "ctrl+a", { text: kept });
    // GTK's question, a window of its own over the file dialog.
    const asked = () => windows().find((w) => w.id !== dialog && w.title !== "Kithra")?.id;
    await accept(dialog, asked, "the question whether to replace");
    const question = asked();
    keys(question, answer);
    await closed(question);
    if (!replaced) keys(dialog, "Escape"); // back in the file dialog: leave it too
    await closed(dialog);
    await until(async () => !(await dialogOpen(session)), "the export dialog to close");
    assert.equal(await toast(session), replaced ? "✓ 已导出 2 位联系人" : null);
    assert.equal(readFileSync(kept, "utf8"), replaced ? readFileSync(saved, "utf8") : "what was here");
    assert.equal((statSync(kept).mode & 0o777).toString(8), "600");
  }
});

test("a second window on a fresh data folder imports the file through the open dialog", async () => {
  const other = tempHome();
  const second = await startSession({ ...other.env, ...CHINESE });
  try {
    await second.waitForLoad();
    await press(second, "导入");
    await press(second, "选择文件…");
    const dialog = await fileDialog("导入联系人");
    keys(dialog, "ctrl+l", { text: saved });
    await accept(dialog, () => gone(dialog), "the open dialog to close");
    // While the file is read the dialog says so; then the preview counts what it found.
    let shown = null;
    await until(async () => {
      shown = await page(second, `return document.querySelector('[role="dialog"]')?.textContent ?? null`);
      return shown?.includes("联系人.vcf 中有 2 位联系人");
    }, "the preview").catch((e) => {
      throw new Error(`${e.message}; the dialog said: ${shown}`);
    });
    await press(second, "导入 2 位");
    assert.equal(await until(() => toast(second), "the toast"), "✓ 导入完成：新增 2，合并 0，跳过 0");

    const rows = await second.executeAsync(
      `const [fields, done] = arguments;
      window.__KITHRA_IPC__.invoke("plugin:sql|select", {
        db: "sqlite:kithra.db",
        query: "SELECT " + fields.join(", ") + " FROM contacts WHERE deleted_at IS NULL ORDER BY name",
        values: [],
      }).then(done, (e) => done(String(e)));`,
      FIELDS,
    );
    // An empty field may come back stored as null: both mean nothing there.
    const filled = (p) => Object.fromEntries(FIELDS.map((f) => [f, p[f] ?? ""]));
    assert.deepEqual(
      rows.map(filled),
      PEOPLE.map(filled).sort((a, b) => (a.name < b.name ? -1 : 1)),
    );

    await press(second, "人脉");
    const names = await until(
      () =>
        page(
          second,
          `const names = [...document.querySelectorAll('[role="row"] .people-name')].map((n) => n.textContent);
          return names.length === 2 ? names.sort() : null;`,
        ),
      "the people list",
    );
    assert.deepEqual(names, PEOPLE.map((p) => p.name).sort());
  } finally {
    await second.close();
    other.remove();
  }
});
