// A notification service that takes its time must not freeze the window: while it has not answered,
// the window keeps taking commands and running the page, and its answer, when it comes, is still
// the answer the page gets. The service here (tools/notification_service_stub.cc) holds every
// notification until the test tells it to answer or to refuse.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";
import { after, before, test } from "node:test";

import { onBus, privateBus, startSession, tempHome, waitUntil } from "./harness.mjs";

const STUB =
  process.env.KITHRA_NOTIFY_STUB ?? new URL("../../../build/tests/notification_service_stub", import.meta.url).pathname;

let home;
let session;
let stub;
const children = [];
const events = [];
const waiting = [];

/** The service's next report: a notification it holds, ["notify", replaces id, summary, body], or an
 * answer it gave, ["answered", id]. */
function nextEvent() {
  if (events.length) return Promise.resolve(events.shift());
  return new Promise((resolve) => waiting.push(resolve));
}

before(async () => {
  home = tempHome();
  const { bus, env: busEnv } = await privateBus(home.root);
  children.push(bus);
  stub = spawn(STUB, [], { env: { ...process.env, ...busEnv }, stdio: ["pipe", "pipe", "inherit"] });
  children.push(stub);
  createInterface({ input: stub.stdout }).on("line", (line) => {
    const event = line.split("\t");
    if (event[0] !== "notify" && event[0] !== "answered") return;
    if (waiting.length) waiting.shift()(event);
    else events.push(event);
  });
  await onBus(busEnv, "org.freedesktop.Notifications");

  session = await startSession({ ...home.env, ...busEnv });
  await session.waitForLoad();
});

after(async () => {
  await session?.close();
  for (const child of children.reverse()) child.kill();
  home?.remove();
});

/** Asks for a notification from the page without waiting for it; its outcome lands in `window.__notice`. */
function showFromPage(title, tag = "slow") {
  return session.execute(
    `window.__notice = { state: "pending" };
     window.__KITHRA_IPC__.invoke("plugin:notification|show", { tag: arguments[1], title: arguments[0] }).then(
       (value) => (window.__notice = { state: "shown", value }),
       (error) => (window.__notice = { state: "refused", error: String(error) }),
     );
     return true;`,
    title,
    tag,
  );
}

/** While the service holds the notification: another command, answered, and how the notice stands then. */
function anotherCommandMeanwhile() {
  return session.executeAsync(`
    const done = arguments[arguments.length - 1];
    window.__KITHRA_IPC__.invoke("plugin:app|name", {}).then(
      (name) => done({ name, notice: window.__notice }),
      (error) => done({ error: String(error) }),
    );
  `);
}

const outcome = () =>
  waitUntil(() => session.execute(`return window.__notice.state === "pending" ? null : window.__notice`), "the answer");

const cases = [
  {
    name: "answers",
    title: "Time to catch up with Ana Li",
    reply: "answer",
    outcome: { state: "shown", value: null },
  },
  {
    name: "refuses",
    title: "Time to catch up with Ben Ode",
    reply: "fail too many notifications",
    outcome: { state: "refused", error: "the notification service did not answer: too many notifications" },
  },
];

for (const c of cases) {
  test(`while the notification service holds a notification the window keeps working; then it ${c.name}`, async () => {
    assert.equal(await showFromPage(c.title), true);
    const [kind, , summary] = await nextEvent();
    assert.deepEqual([kind, summary], ["notify", c.title]);

    const meanwhile = await anotherCommandMeanwhile();
    assert.deepEqual(meanwhile, { name: "Kithra", notice: { state: "pending" } });

    stub.stdin.write(`${c.reply}\n`);
    if (c.reply === "answer") assert.equal((await nextEvent())[0], "answered");
    assert.deepEqual(await outcome(), c.outcome);
  });
}

// The reminder of one contact is one notification: shown again, it takes the place of the one the
// service still has on screen instead of stacking a second beside it.
test("a notification with the tag of one on screen replaces it", async () => {
  const ids = [];
  for (const title of ["Time to catch up with Cy Park", "Time to catch up with Cy Park again"]) {
    await showFromPage(title, "due-cy");
    const [, replacing, summary] = await nextEvent();
    // The first one replaces nothing (id 0); the second, the first.
    assert.deepEqual([replacing, summary], [ids[0] ?? "0", title]);
    stub.stdin.write("answer\n");
    ids.push((await nextEvent())[1]);
    assert.deepEqual(await outcome(), { state: "shown", value: null });
  }
});
