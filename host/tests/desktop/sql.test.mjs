// The SQL bridge inside the real window: page script opens kithra.db in the data folder, writes
// and reads it through the command channel.
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { startSession, tempHome } from "./harness.mjs";

let home;
let session;

before(async () => {
  home = tempHome();
  session = await startSession(home.env);
  await session.waitForLoad();
});

after(async () => {
  await session?.close();
  home?.remove();
});

test("page script loads kithra.db in the data folder, writes and reads it", async () => {
  assert.equal(existsSync(home.dataFolder), false);
  const outcome = await session.executeAsync(`
    const done = arguments[arguments.length - 1];
    const invoke = window.__KITHRA_IPC__.invoke;
    const db = "sqlite:kithra.db";
    (async () => ({
      load: await invoke("plugin:sql|load", { db }),
      create: await invoke("plugin:sql|execute", { db, query: "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT, n TEXT)", values: [] }),
      insert: await invoke("plugin:sql|execute", { db, query: "INSERT INTO notes (body, n) VALUES (?, ?)", values: ["你好", 3] }),
      rows: await invoke("plugin:sql|select", { db, query: "SELECT * FROM notes", values: [] }),
      error: await invoke("plugin:sql|select", { db, query: "SELECT * FROM nope", values: [] }).catch((e) => e),
    }))().then(done, (e) => done({ failed: String(e) }));`);
  assert.deepEqual(outcome, {
    load: "sqlite:kithra.db",
    create: [0, 0],
    insert: [1, 1],
    rows: [{ id: 1, body: "你好", n: "3.0" }],
    error: "error returned from database: no such table: nope",
  });
  assert.ok(existsSync(join(home.dataFolder, "kithra.db")));
  // In write-ahead-log mode: the file's header says so (bytes 18 and 19 are 2), whether or not a
  // connection still holds the log file open at this moment.
  assert.deepEqual([...readFileSync(join(home.dataFolder, "kithra.db")).subarray(18, 20)], [2, 2]);
});
