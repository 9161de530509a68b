// Keep-in-touch notifications in the real window, against a real notification service (dunst)
// on a session bus of the test's own: a due contact's notification reaches the bus with its title
// and body, activating it opens the contact, and the same due period is not notified again.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { firstLine, onBus, startSession, tempHome, waitUntil } from "./harness.mjs";

let home;
let session;
const children = [];
let busEnv;
let monitorLog = "";

const until = waitUntil;

/** Every Notify call the monitor saw, as its top-level text arguments: app, icon, summary, body. */
function notifyCalls() {
  return monitorLog
    .split(/^method call /m)
    .filter((block) => /member=Notify$/m.test(block.split("\n")[0]))
    .map((block) => [...block.matchAll(/^ {3}string "(.*)"$/gm)].map((m) => m[1]));
}

before(async () => {
  home = tempHome();
  const bus = spawn(
    "dbus-daemon",
    ["--session", "--nofork", "--print-address=1", `--address=unix:path=${join(home.root, "bus")}`],
    { stdio: ["ignore", "pipe", "ignore"] },
  );
  children.push(bus);
  busEnv = { DBUS_SESSION_BUS_ADDRESS: (await firstLine(bus, "dbus-daemon")).trim() };
  const env = { ...process.env, ...busEnv, HOME: home.root, XDG_CONFIG_HOME: join(home.root, "config") };
  children.push(spawn("dunst", [], { env, stdio: "ignore" }));
  await onBus(busEnv, "org.freedesktop.Notifications");
  const monitor = spawn("dbus-monitor", ["--session", "interface='org.freedesktop.Notifications'"], {
    env,
    stdio: ["ignore", "pipe", "ignore"],
  });
  children.push(monitor);
  monitor.stdout.setEncoding("utf8");
  monitor.stdout.on("data", (chunk) => (monitorLog += chunk));

  session = await startSession({
    ...home.env,
    ...busEnv,
    LANGUAGE: "",
    LC_ALL: "",
    LC_MESSAGES: "",
    LANG: "en_US.UTF-8",
  });
  await session.waitForLoad();
  // The empty state shows once the local store is ready: its tables exist from then on.
  await until(() => session.execute(`return !!document.querySelector(".empty-title")`), "the empty workspace");
});

after(async () => {
  await session?.close();
  for (const child of children.reverse()) child.kill();
  home?.remove();
});

// Adds contacts through the real SQL bridge, each [id, name, days since last contact, reminder on]
// with a 30-day reminder, then starts the page again.
async function addContactsAndRestart(rows) {
  const failure = await session.executeAsync(
    `
    const done = arguments[arguments.length - 1];
    const invoke = window.__KITHRA_IPC__.invoke;
    const db = "sqlite:kithra.db";
    const uid = localStorage.getItem("kithra_device_id");
    const ago = (days) => new Date(Date.now() - days * 86400000).toISOString();
    const rows = arguments[0];
    (async () => {
      await invoke("plugin:sql|load", { db });
      for (const [id, name, days, on] of rows) {
        await invoke("plugin:sql|execute", { db, values: [id, uid, name, ago(days), ago(100), ago(100)], query:
          "INSERT INTO contacts (id,user_id,name,strength,interaction_count,is_demo,last_contact_at,created_at,updated_at,synced) " +
          "VALUES (?,?,?,50,1,0,?,?,?,0)" });
        await invoke("plugin:sql|execute", { db, values: [id, uid, on, ago(100)], query:
          "INSERT INTO reminders (contact_id,user_id,frequency_days,enabled,updated_at,synced) VALUES (?,?,30,?,?,0)" });
      }
    })().then(() => done(null), (e) => done(String(e)));
  `,
    rows,
  );
  assert.equal(failure, null);
  await session.execute("location.reload()");
  await session.waitForLoad();
}

test("a due contact's notification reaches the notification service with its title and body", async () => {
  // Due, seen yesterday, and due but with the reminder off.
  await addContactsAndRestart([
    ["due-ana", "Ana Li", 40, 1],
    ["seen-ben", "Ben Ode", 1, 1],
    ["off-cy", "Cy Park", 90, 0],
  ]);
  const calls = await until(() => (notifyCalls().length ? notifyCalls() : null), "a Notify call");
  assert.equal(calls.length, 1, JSON.stringify(calls));
  const [app, icon, title, body] = calls[0];
  assert.equal(app, "Kithra");
  assert.equal(icon, "com.brenmoor.kithra");
  assert.equal(title, "Time to catch up with Ana Li");
  assert.equal(body, "40 days since you were last in touch.");
});

test("activating the notification brings up the window with that contact open", async () => {
  assert.equal(await session.execute(`return document.querySelector(".contact-panel")`), null);
  // The service's own "activate the notification on top" command: what a click on it does.
  execFileSync("dunstctl", ["action", "0"], { env: { ...process.env, ...busEnv } });
  const name = await until(
    () => session.execute(`return document.querySelector(".contact-panel input[aria-label='Name']")?.value`),
    "the contact panel",
  );
  assert.equal(name, "Ana Li");
});

test("the same due period is not notified again after a restart; a newly due contact is", async () => {
  const before = notifyCalls().length;
  await addContactsAndRestart([["due-dee", "Dee Moss", 45, 1]]);
  const calls = await until(() => (notifyCalls().length > before ? notifyCalls() : null), "a second Notify call");
  assert.deepEqual(
    calls.slice(before).map((c) => c[2]),
    ["Time to catch up with Dee Moss"],
  );
});

test("with the account menu's switch off nothing is notified; turning it on notifies who is due", async () => {
  const toggle = async () => {
    await session.execute(`document.querySelector(".account-badge").click()`);
    await until(
      () =>
        session.execute(`
          const sw = document.querySelector(".account-menu [role='switch']");
          if (!sw) return null;
          sw.click();
          return true;
        `),
      "the notification switch",
    );
    await session.execute(`document.querySelector(".account-badge").click()`);
  };
  await toggle();
  await until(() => session.execute(`return localStorage.getItem("kithra_remind_notify") === "off"`), "switched off");
  const before = notifyCalls().length;
  await addContactsAndRestart([["due-eve", "Eve Hart", 60, 1]]);
  // Loaded: the check has run by the time the new contact is listed.
  await until(
    () =>
      session.execute(`
        const people = [...document.querySelectorAll("nav button")].find((b) => b.textContent.includes("People"));
        people?.click();
        return !!people;
      `),
    "the people view",
  );
  await until(() => session.execute(`return document.body.textContent.includes("Eve Hart")`), "Eve in the list");
  assert.equal(notifyCalls().length, before, "notified while switched off");

  await toggle();
  const calls = await until(() => (notifyCalls().length > before ? notifyCalls() : null), "a Notify call");
  assert.deepEqual(
    calls.slice(before).map((c) => c[2]),
    ["Time to catch up with Eve Hart"],
  );
});

test("names the host would refuse as they are (10,000 characters, line breaks) are notified, each one", async () => {
  const before = notifyCalls().length;
  // The longest overdue goes first: a notice the host refused used to stop every later one.
  await addContactsAndRestart([
    ["long-name", "长".repeat(10_000), 90, 1],
    ["lines-fay", "Fay\nGold", 80, 1],
    ["lines-gus", "Gus\r\nHale\u2028Jr", 70, 1],
  ]);
  const calls = await until(() => (notifyCalls().length >= before + 3 ? notifyCalls() : null), "three Notify calls");
  assert.deepEqual(
    calls.slice(before).map((c) => c[2]),
    [
      `Time to catch up with ${"长".repeat(39)}…`,
      "Time to catch up with Fay Gold",
      "Time to catch up with Gus Hale Jr",
    ],
  );
});
