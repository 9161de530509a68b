import { expect, test } from "vitest";
import { newContactRecord, type Contact } from "../data/records";
import type { ContactMerge, ImportWrites } from "./importPlan";
import { runImport, type ImportSink } from "./runImport";

const contacts = (n: number) =>
  Array.from({ length: n }, (_, i) => newContactRecord({ id: `c${i}`, user_id: "u", name: `P${i}` }));
const writes: ImportWrites = {
  creates: contacts(5),
  merges: [{ id: "e1", patch: { city: "Oslo" } }],
  skipped: 2,
};

/** Keeps what it was given, and can fail on one call. */
function sink(failOn = -1) {
  const calls: (Contact[] | ContactMerge[])[] = [];
  const s: ImportSink = {
    async createContacts(batch) {
      if (calls.length === failOn) throw new Error("disk full");
      calls.push(batch);
    },
    async mergeContacts(batch) {
      if (calls.length === failOn) throw new Error("disk full");
      calls.push(batch);
    },
  };
  return { s, calls };
}

test("writes every batch, new contacts first, and reports progress after each", async () => {
  const { s, calls } = sink();
  const seen: [number, number][] = [];
  const out = await runImport(
    writes,
    s,
    (d, t) => seen.push([d, t]),
    () => false,
    2,
  );
  expect(calls.map((c) => c.length)).toEqual([2, 2, 1, 1]);
  expect(seen).toEqual([
    [0, 6],
    [2, 6],
    [4, 6],
    [5, 6],
    [6, 6],
  ]);
  expect(out).toEqual({ added: 5, merged: 1, skipped: 2, stopped: false, error: null });
});

test("a stop takes effect between batches", async () => {
  const { s, calls } = sink();
  let batches = 0;
  const out = await runImport(
    writes,
    s,
    () => batches++,
    () => batches >= 3,
    2,
  );
  expect(calls.map((c) => c.length)).toEqual([2, 2]);
  expect(out).toMatchObject({ added: 4, merged: 0, stopped: true });
});

test("a failed batch ends the import and counts only what was written", async () => {
  const { s } = sink(1);
  const out = await runImport(
    writes,
    s,
    () => {},
    () => false,
    2,
  );
  expect(out).toMatchObject({ added: 2, merged: 0, stopped: false, error: "disk full" });
});
