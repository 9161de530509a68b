// Three devices of one account used in a random but repeatable order: edits, deletions, tags,
// reminders, a device that starts in local use and signs in later, a clock off by minutes,
// networks that go down or cut out in the middle of a pass. Afterwards every device must hold
// exactly what the cloud holds. The seed is printed; KITHRA_SEED replays a run, and KITHRA_SOAK
// sets how many operations to make (make soak runs a long one).
import { afterAll, expect, inject, test, vi } from "vitest";

import { newId, type ContactPatch } from "../../src/data/records";
import { TextError } from "../../src/data/textError";
import { signInBehind, signUp, type Net } from "./cloudHarness";
import { cloudSnapshot, deviceSnapshot } from "./compare";
import { startDevice, type Device } from "./devices";
import { random } from "./seeded";

const cloud = inject("cloud");
const OPERATIONS = Number(process.env.KITHRA_SOAK ?? 150);
const SEED = Number(process.env.KITHRA_SEED ?? Math.floor(Math.random() * 2 ** 31));

interface Phone {
  name: string;
  d: Device;
  net: Net;
  /** Whose rows this device writes: the account, or its own id while in local use. */
  owner: string;
  /** Minutes this device's clock is off. */
  skew: number;
}

const started: Device[] = [];
afterAll(async () => {
  for (const d of started) await d.serve.stop();
});

test(`${OPERATIONS} random operations on three devices converge (seed ${SEED})`, async () => {
  console.log(`convergence seed ${SEED} (replay with KITHRA_SEED=${SEED})`);
  const rnd = random(SEED);
  const { userId, email } = await signUp(cloud);
  const phones: Phone[] = [];
  for (const [i, name] of ["A", "B", "C"].entries()) {
    const { client, net } = await signInBehind(cloud, email);
    const d = await startDevice(client);
    started.push(d);
    // C starts in local use and signs in somewhere along the way; B's clock runs slow.
    phones.push({ name, d, net, owner: i === 2 ? `dev-${newId()}` : userId, skew: i === 1 ? -3 : 0 });
  }
  const contacts: string[] = [];
  const tags: string[] = [];
  const log: string[] = [];

  // Writes happen at the device's own idea of the time.
  async function at<T>(p: Phone, work: () => Promise<T>): Promise<T> {
    if (p.skew === 0) return work();
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(Date.now() + p.skew * 60_000);
    try {
      return await work();
    } finally {
      vi.useRealTimers();
    }
  }

  /** An edit on a phone that has not pulled the contact yet finds no row there, and says so. */
  async function edit(p: Phone, id: string, patch: () => ContactPatch): Promise<boolean> {
    try {
      await at(p, () => p.d.ds.updateContact(p.owner, id, patch()));
      return true;
    } catch (e) {
      if (e instanceof TextError && e.key === "error.rowGone") return false;
      throw e;
    }
  }

  const ops: [number, (p: Phone) => Promise<string>][] = [
    [
      4,
      async (p) => {
        const id = newId();
        contacts.push(id);
        await at(p, () => p.d.ds.createContact(p.owner, { id, name: `人${contacts.length}`, company: "公司" }));
        return `create ${id.slice(0, 4)}`;
      },
    ],
    [
      6,
      async (p) => {
        if (!contacts.length) return "edit (none)";
        const id = rnd.pick(contacts);
        const field = rnd.pick(["notes", "city", "phone", "role", "strength"] as const);
        const value = field === "strength" ? rnd.int(101) : `${p.name}-${rnd.int(1000)}`;
        const done = await edit(p, id, () => ({ [field]: value }));
        return `edit ${id.slice(0, 4)} ${field}${done ? "" : " (not here)"}`;
      },
    ],
    [
      1,
      async (p) => {
        if (!contacts.length) return "delete (none)";
        const id = rnd.pick(contacts);
        const done = await edit(p, id, () => ({ deleted_at: new Date().toISOString() }));
        return `delete ${id.slice(0, 4)}${done ? "" : " (not here)"}`;
      },
    ],
    [
      2,
      async (p) => {
        const id = newId();
        tags.push(id);
        await at(p, () =>
          p.d.ds.createCategory(p.owner, { id, name: `分类${tags.length}`, color: "#4aa3df", sort: tags.length }),
        );
        return `tag ${id.slice(0, 4)}`;
      },
    ],
    [
      2,
      async (p) => {
        if (!contacts.length || !tags.length) return "assign (none)";
        const ids = [rnd.pick(contacts), rnd.pick(contacts)];
        await at(p, () => p.d.ds.bulkAssignCategory(p.owner, ids, rnd.pick(tags)));
        return "assign";
      },
    ],
    [
      1,
      async (p) => {
        if (!tags.length) return "untag (none)";
        await at(p, () => p.d.ds.deleteCategory(p.owner, rnd.pick(tags)));
        return "delete tag";
      },
    ],
    [
      2,
      async (p) => {
        if (!contacts.length) return "remind (none)";
        const setting = { frequency_days: rnd.pick([7, 30, 90]), enabled: rnd.int(2) };
        await at(p, () => p.d.ds.setReminder(p.owner, rnd.pick(contacts), setting));
        return "remind";
      },
    ],
    [
      6,
      async (p) => {
        // A pass, sometimes over a network that fails part way or loses the cloud's answers.
        const trouble = rnd.int(6);
        if (trouble === 0) p.net.cutIn = rnd.int(8);
        if (trouble === 1) p.net.loseReplies = true;
        try {
          await p.d.ds.sync(p.owner);
          return `sync${trouble < 2 ? " (troubled)" : ""}`;
        } catch {
          return `sync failed${trouble < 2 ? " (troubled)" : ""}`;
        } finally {
          p.net.cutIn = null;
          p.net.loseReplies = false;
          p.net.down = false;
        }
      },
    ],
    [
      1,
      async (p) => {
        p.net.down = !p.net.down;
        return p.net.down ? "offline" : "online";
      },
    ],
  ];
  const weights = ops.reduce((n, [w]) => n + w, 0);
  const claimAt = rnd.int(OPERATIONS);

  vi.spyOn(console, "warn").mockImplementation(() => {});
  try {
    for (let i = 0; i < OPERATIONS; i++) {
      const c = phones[2]!;
      if (i === claimAt) {
        await c.d.ds.claimAccount(c.owner, userId);
        c.owner = userId;
        log.push(`${i} C claim`);
        continue;
      }
      const p = rnd.pick(phones);
      let w = rnd.int(weights);
      const op = ops.find(([weight]) => (w -= weight) < 0)![1];
      log.push(`${i} ${p.name} ${await op(p)}`);
    }
  } finally {
    vi.restoreAllMocks();
  }

  // Everyone back online; passes until nothing is left to send anywhere.
  for (const p of phones) p.net.down = false;
  for (let round = 0; round < 3; round++) for (const p of phones) await p.d.ds.sync(userId);

  const inCloud = await cloudSnapshot(cloud, userId);
  for (const p of phones) {
    const why = `device ${p.name}, seed ${SEED}; last operations:\n${log.slice(-15).join("\n")}`;
    expect(await p.d.ds.pendingCount(userId), why).toBe(0);
    expect(await deviceSnapshot(p.d, userId), why).toEqual(inCloud);
  }
  expect(inCloud.contacts!.length).toBeGreaterThan(0);
}, 600_000);
