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

// Query rows reach the page as tables, compressed when large, and become the objects JSON would
// have given: also for a column named __proto__, and for statements of different columns.
test("rows come back as the same objects, whatever their size", async () => {
  const answers = await session.executeAsync(`
    const done = arguments[arguments.length - 1];
    const invoke = window.__KITHRA_IPC__.invoke;
    const db = "sqlite:rows.db";
    const rows = (n) => invoke("plugin:sql|select", {
      db,
      query: "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < ?) " +
        "SELECT i, '联系人 ' || i AS name, NULL AS gone FROM s",
      values: [n],
    });
    (async () => {
      await invoke("plugin:sql|load", { db });
      const proto = (await invoke("plugin:sql|select", { db, query: "SELECT 1 AS __proto__, 2 AS b", values: [] }))[0];
      return {
        small: await rows(10),
        large: await rows(2000),
        statements: await invoke("plugin:sql|select", { db, query: "SELECT 1 AS x; SELECT 2 AS y, 3 AS z", values: [] }),
        proto: {
          keys: Object.keys(proto),
          value: Object.getOwnPropertyDescriptor(proto, "__proto__").value,
          plain: Object.getPrototypeOf(proto) === Object.prototype,
        },
      };
    })().then(done, (e) => done({ failed: String(e) }));`);
  const expected = (n) => Array.from({ length: n }, (_, k) => ({ i: k + 1, name: `联系人 ${k + 1}`, gone: null }));
  assert.deepEqual(answers.small, expected(10));
  assert.deepEqual(answers.large, expected(2000));
  assert.deepEqual(answers.statements, [{ x: 1 }, { y: 2, z: 3 }]);
  assert.deepEqual(answers.proto, { keys: ["__proto__", "b"], value: 1, plain: true });
});
