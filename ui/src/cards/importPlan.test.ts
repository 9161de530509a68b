import { describe, expect, test } from "vitest";
import { newContactRecord, type Contact } from "../data/records";
import { emptyRow, type ImportRow } from "./importRow";
import {
  importedContact,
  inBatches,
  mergePatch,
  planWrites,
  previewImport,
  previewImportInSlices,
  type DuplicateChoice,
} from "./importPlan";

const existing: Contact = newContactRecord({
  id: "e1",
  user_id: "u",
  name: "Ann Lee",
  company: "Acme",
  email: "ann@acme.com",
  phone: "",
  city: null,
});
const row = (fields: Partial<ImportRow>): ImportRow => ({ ...emptyRow(1), ...fields });

// An address book and a file of up to 2,500 each, every third row someone here; with no time to
// spend between turns, the page gets one between every two chunks of 250.
test.each([
  [0, 0],
  [1, 1],
  [249, 251],
  [2500, 2500],
])("previewImportInSlices with %i contacts here and %i rows gives previewImport's preview", async (here, read) => {
  const book = Array.from({ length: here }, (_, i) =>
    newContactRecord({ id: `c${i}`, user_id: "u", name: `Person ${i}`, company: "", email: `p${i}@example.com` }),
  );
  const rows = Array.from({ length: read }, (_, i) =>
    row({
      name: i % 7 === 6 ? null : `Row ${i}`,
      email: i % 3 === 0 ? `P${i}@example.com` : `r${i}@example.org`,
      line: i,
    }),
  );
  const left = [{ line: 4, reason: "end" as const, text: "" }];
  let pauses = 0;
  const sliced = await previewImportInSlices(rows, book, left, async () => void pauses++, 0);
  expect(sliced).toEqual(previewImport(rows, book, left));
  if (here > 0 && read > 0) expect(sliced.duplicates).toBeGreaterThan(0);
  const chunks = Math.ceil(here / 250) + Math.ceil(sliced.rows.length / 250);
  expect(pauses).toBe(Math.max(0, chunks - 1));
});

describe("previewImport", () => {
  test("counts rows and look-alikes, and lists what is left out with rows without a name, in file order", () => {
    const p = previewImport(
      [
        { ...row({ name: "Ann L.", email: "ANN@acme.com" }), line: 2 },
        { ...row({ name: "Bo" }), line: 5 },
        { ...row({ email: "x@y.org" }), line: 9 },
      ],
      [existing],
      [
        { line: 12, reason: "end", text: "" },
        { line: 3, reason: "line", text: "oops" },
      ],
    );
    expect(p.rows.map((r) => r.name)).toEqual(["Ann L.", "Bo"]);
    expect(p.matches.map((m) => m?.id ?? null)).toEqual(["e1", null]);
    expect(p.duplicates).toBe(1);
    expect(p.skipped).toEqual([
      { line: 3, reason: "line", text: "oops" },
      { line: 9, reason: "noname", text: "" },
      { line: 12, reason: "end", text: "" },
    ]);
  });
});

describe("mergePatch fills only what the contact leaves empty", () => {
  test.each<[Partial<ImportRow>, object]>([
    [{ name: "Other", company: "Other Co", email: "new@x.org" }, {}],
    [
      { phone: "555 0100", city: "Oslo" },
      { phone: "555 0100", city: "Oslo" },
    ],
    [
      { notes: "n", birthday: "1980-01-02", role: "CTO" },
      { notes: "n", birthday: "1980-01-02", role: "CTO" },
    ],
    [{}, {}],
  ])("%o → %o", (incoming, patch) => {
    expect(mergePatch(existing, row(incoming))).toEqual(patch);
  });
});

describe("planWrites", () => {
  const rows = [row({ name: "Ann", email: "ann@acme.com", city: "Oslo" }), row({ name: "Bo", phone: "555 0100" })];
  let n = 0;
  const ids = () => `n${++n}`;

  test.each<[DuplicateChoice, number, number, number]>([
    ["skip", 1, 0, 1],
    ["merge", 1, 1, 0],
    ["add", 2, 0, 0],
  ])("a look-alike chosen %s: %i added, %i merged, %i skipped", (choice, added, merged, skipped) => {
    const w = planWrites(previewImport(rows, [existing]), [choice, choice], "u", ids);
    expect([w.creates.length, w.merges.length, w.skipped]).toEqual([added, merged, skipped]);
  });

  test("two rows merging into one contact give one patch, the first value of each field kept", () => {
    const twice = [
      row({ name: "Ann", email: "ann@acme.com", city: "Oslo" }),
      row({ name: "Ann", email: "ann@acme.com", city: "Rome", notes: "x" }),
    ];
    const w = planWrites(previewImport(twice, [existing]), ["merge", "merge"], "u", ids);
    expect(w.merges).toEqual([{ id: "e1", patch: { city: "Oslo", notes: "x" } }]);
  });
});

test("an imported contact has the defaults of a new contact", () => {
  const c = importedContact(row({ name: "Ann", email: "a@x.org", birthday: "1990-01-02" }), "id1", "u");
  expect(c).toMatchObject({
    id: "id1",
    user_id: "u",
    name: "Ann",
    company: "",
    role: "",
    phone: "",
    email: "a@x.org",
    birthday: "1990-01-02",
    strength: 50,
    interaction_count: 0,
    is_demo: 0,
    category_id: null,
    deleted_at: null,
  });
  expect(c.created_at).toBe(c.updated_at);
});

test("inBatches", () => {
  expect(inBatches([1, 2, 3, 4, 5], 2)).toEqual([[1, 2], [3, 4], [5]]);
  expect(inBatches([], 2)).toEqual([]);
});
