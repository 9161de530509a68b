import { expect, test } from "@playwright/test";
import { existsSync } from "node:fs";
import { join } from "node:path";

// The SQL bridge as the interface calls it: page script → kithra-serve → SQLite in the server's
// temporary data folder.
const dataFolder = () => join(process.env.KITHRA_DATA_HOME!, "com.brenmoor.kithra");

test.beforeEach(async ({ page }) => {
  await page.goto("/");
});

test("load, execute, select and close answer with their results", async ({ page }) => {
  const answers = await page.evaluate(async () => {
    const invoke = window.__KITHRA_IPC__!.invoke;
    const db = "sqlite:e2e-results.db";
    return {
      load: await invoke("plugin:sql|load", { db }),
      create: await invoke("plugin:sql|execute", {
        db,
        query: "CREATE TABLE people (id INTEGER PRIMARY KEY, name TEXT, n TEXT, flag TEXT, tags TEXT, big INTEGER)",
        values: [],
      }),
      insert: await invoke("plugin:sql|execute", {
        db,
        query: "INSERT INTO people (name, n, flag, tags, big) VALUES (?, ?, ?, ?, $5)",
        values: ["王小明", 3, true, [1, 2], 4],
      }),
      miss: await invoke("plugin:sql|execute", {
        db,
        query: "UPDATE people SET name = ? WHERE id = 99",
        values: ["x"],
      }),
      rows: await invoke("plugin:sql|select", { db, query: "SELECT * FROM people", values: [] }),
      count: await invoke("plugin:sql|select", {
        db,
        query: "SELECT COUNT(*) as n FROM people WHERE name = ?",
        values: ["nobody"],
      }),
      wide: await invoke("plugin:sql|select", {
        db,
        query: "SELECT 9007199254740993 AS big, x'01ff' AS bytes, 1e999 AS inf, 1 AS a, 2 AS a",
        values: [],
      }),
      close: await invoke("plugin:sql|close", { db }),
    };
  });
  expect(answers).toEqual({
    load: "sqlite:e2e-results.db",
    create: [0, 0],
    insert: [1, 1],
    miss: [0, 1],
    rows: [{ id: 1, name: "王小明", n: "3.0", flag: "true", tags: "[1,2]", big: 4 }],
    count: [{ n: 0 }],
    // Past 2^53 the page's numbers lose precision; a repeated name keeps the later value.
    wide: [{ big: 9007199254740992, bytes: [1, 255], inf: null, a: 2 }],
    close: true,
  });
  expect(existsSync(join(dataFolder(), "e2e-results.db"))).toBe(true);
});

test("failures reject with their texts", async ({ page }) => {
  const errors = await page.evaluate(async () => {
    const invoke = window.__KITHRA_IPC__!.invoke;
    const fails = (cmd: string, args: unknown) =>
      invoke(cmd, args).then(
        (value) => ({ unexpected: value }),
        (error: unknown) => error,
      );
    const db = "sqlite:e2e-errors.db";
    return [
      await fails("plugin:sql|execute", { db: "sqlite:never.db", query: "SELECT 1", values: [] }),
      await fails("plugin:sql|load", { db: "kithra.db" }),
      await fails("plugin:sql|load", { db: "postgres:kithra.db" }),
      await invoke("plugin:sql|load", { db }),
      await fails("plugin:sql|select", { db, query: "SELEC 1", values: [] }),
      await fails("plugin:sql|select", { db, query: "SELECT :name", values: [1] }),
      await fails("plugin:sql|execute", { db, query: "SELECT 1", values: "x" }),
      await fails("plugin:sql|execute", { db, query: "SELECT 1" }),
      await invoke("plugin:sql|close", {}),
      await fails("plugin:sql|select", { db, query: "SELECT 1", values: [] }),
      await fails("plugin:sql|close", { db: "sqlite:never.db" }),
    ];
  });
  expect(errors).toEqual([
    "database sqlite:never.db not loaded",
    "invalid connection url: kithra.db",
    "invalid connection url: postgres:kithra.db",
    "sqlite:e2e-errors.db",
    'error returned from database: near "SELEC": syntax error',
    "named placeholder :name is not supported: use ?, ?NNN or $NNN",
    "invalid args `values` for command `execute`: expected an array, found a string",
    "invalid args `values` for command `execute`: missing required key values",
    true,
    "attempted to acquire a connection on a closed pool",
    "database sqlite:never.db not loaded",
  ]);
  expect(existsSync(join(dataFolder(), "never.db"))).toBe(false);
});

test("twenty overlapping calls are all answered", async ({ page }) => {
  const outcome = await page.evaluate(async () => {
    const invoke = window.__KITHRA_IPC__!.invoke;
    const db = "sqlite:e2e-overlap.db";
    await invoke("plugin:sql|load", { db });
    await invoke("plugin:sql|execute", { db, query: "CREATE TABLE t (n REAL)", values: [] });
    const calls = Array.from({ length: 20 }, (_, i) => {
      if (i % 5 === 4) return invoke("plugin:sql|select", { db: "sqlite:absent.db", query: "SELECT 1", values: [] });
      if (i % 2) return invoke("plugin:sql|select", { db, query: "SELECT ? AS i", values: [i] });
      return invoke("plugin:sql|execute", { db, query: "INSERT INTO t VALUES (?)", values: [i] });
    });
    const settled = await Promise.allSettled(calls);
    const count = await invoke("plugin:sql|select", { db, query: "SELECT COUNT(*) AS n FROM t", values: [] });
    return {
      answers: settled.map((s) => (s.status === "fulfilled" ? s.value : { rejected: s.reason as unknown })),
      count,
    };
  });
  expect(outcome.answers).toHaveLength(20);
  outcome.answers.forEach((answer, i) => {
    if (i % 5 === 4) expect(answer).toEqual({ rejected: "database sqlite:absent.db not loaded" });
    else if (i % 2) expect(answer).toEqual([{ i }]);
    else expect(answer).toEqual([1, expect.any(Number)]);
  });
  expect(outcome.count).toEqual([{ n: 8 }]);
});

// Query rows reach the page as tables, compressed when large, and become the objects JSON would
// have given: also for a column named __proto__, and for statements of different columns.
test("rows come back as the same objects, whatever their size", async ({ page }) => {
  const answers = await page.evaluate(async () => {
    const invoke = window.__KITHRA_IPC__!.invoke;
    const db = "sqlite:e2e-rows.db";
    await invoke("plugin:sql|load", { db });
    const rows = (n: number) =>
      invoke("plugin:sql|select", {
        db,
        query:
          "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < ?) " +
          "SELECT i, '联系人 ' || i AS name, NULL AS gone FROM s",
        values: [n],
      }) as Promise<{ i: number; name: string; gone: null }[]>;
    const proto = (
      (await invoke("plugin:sql|select", { db, query: "SELECT 1 AS __proto__, 2 AS b", values: [] })) as object[]
    )[0]!;
    return {
      small: await rows(10),
      large: await rows(2000),
      statements: await invoke("plugin:sql|select", { db, query: "SELECT 1 AS x; SELECT 2 AS y, 3 AS z", values: [] }),
      proto: {
        keys: Object.keys(proto),
        value: Object.getOwnPropertyDescriptor(proto, "__proto__")?.value as unknown,
        plain: Object.getPrototypeOf(proto) === Object.prototype,
      },
    };
  });
  const expected = (n: number) =>
    Array.from({ length: n }, (_, k) => ({ i: k + 1, name: `联系人 ${k + 1}`, gone: null }));
  expect(answers.small).toEqual(expected(10));
  expect(answers.large).toEqual(expected(2000));
  expect(answers.statements).toEqual([{ x: 1 }, { y: 2, z: 3 }]);
  expect(answers.proto).toEqual({ keys: ["__proto__", "b"], value: 1, plain: true });
});
