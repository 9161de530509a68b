import { describe, expect, test } from "vitest";

import { checkRestoreRows, instantOf, loneSurrogateAt, MAX_ROW_BYTES } from "./restoreCheck";

const NOW = Date.parse("2025-06-01T12:00:00.000Z");
const ID = "0b7c1f7e-4d1a-4c55-9d43-2b1f8f0e8a11";
const TAG = "5f0e4a2c-7b1d-4e3f-8a9b-1c2d3e4f5a6b";

function contact(extra: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    id: ID,
    user_id: "dev-x",
    name: "李雷",
    role: "",
    company: "北京科技",
    industry: null,
    city: null,
    phone: "13900001111",
    email: null,
    notes: null,
    resource_tags: null,
    met_at: null,
    birthday: "1980-04-12",
    preferences: null,
    strength: 50,
    last_contact_at: null,
    interaction_count: 0,
    category_id: TAG,
    is_demo: 0,
    created_at: "2025-01-01T00:00:00.000Z",
    updated_at: "2025-01-02T00:00:00.000Z",
    deleted_at: null,
    ...extra,
  };
}
const tag = (extra: Record<string, unknown> = {}) => ({
  id: TAG,
  user_id: "dev-x",
  name: "球友",
  color: "#e0504f",
  sort: 1,
  preset_key: "",
  created_at: "2025-01-01T00:00:00.000Z",
  updated_at: "2025-01-01T00:00:00.000Z",
  deleted_at: null,
  ...extra,
});
const reminder = (extra: Record<string, unknown> = {}) => ({
  contact_id: ID,
  user_id: "dev-x",
  frequency_days: 30,
  enabled: 1,
  updated_at: "2025-01-01T00:00:00.000Z",
  deleted_at: null,
  ...extra,
});

const backup = (parts: Partial<Record<"contacts" | "categories" | "reminders", unknown>>) => ({
  contacts: [contact()],
  categories: [tag()],
  reminders: [reminder()],
  ...parts,
});

const detailOf = (lists: Record<string, unknown>) => {
  const r = checkRestoreRows(lists, NOW);
  return r.ok ? "ok" : r.detail;
};

describe("a faulty backup is refused, naming its first bad row and field", () => {
  test.each([
    // Integer columns: text, fractions, out of range, and the 32 bits the cloud keeps.
    ["text in a number", { contacts: [contact({ strength: "50" })] }, 'contacts #1 ("李雷"): "strength" is "50"'],
    [
      "a fraction",
      { contacts: [contact(), contact({ id: TAG, interaction_count: 1.5 })] },
      'contacts #2 ("李雷"): "interaction_count" is 1.5',
    ],
    [
      "strength above 100",
      { contacts: [contact({ strength: 101 })] },
      '"strength" is 101, not a whole number from 0 to 100',
    ],
    ["a flag that is neither 0 nor 1", { reminders: [reminder({ enabled: 2 })] }, 'reminders #1: "enabled" is 2'],
    ["a flag written as true", { contacts: [contact({ is_demo: true })] }, '"is_demo" is true'],
    ["a sort past 32 bits", { categories: [tag({ sort: 2 ** 31 })] }, 'categories #1 ("球友"): "sort" is 2147483648'],
    ["a reminder every 0 days", { reminders: [reminder({ frequency_days: 0 })] }, '"frequency_days" is 0'],
    // Ids: Kithra's are UUIDs; nothing longer, shorter or of another kind.
    [
      "an id of any length",
      { contacts: [contact({ id: "x".repeat(129) })] },
      'contacts #1 ("李雷"): "id" is "xxxxxxxx',
    ],
    ["no id", { categories: [tag({ id: undefined })] }, 'categories #1 ("球友"): "id" is missing'],
    ["a tag reference that is no id", { contacts: [contact({ category_id: 7 })] }, '"category_id" is 7, not an id'],
    [
      "a reminder of no contact id",
      { reminders: [reminder({ contact_id: "c1" })] },
      'reminders #1: "contact_id" is "c1"',
    ],
    [
      "an id twice",
      { contacts: [contact(), contact({ name: "韩梅梅" })] },
      'contacts #2 ("韩梅梅"): "id" repeats contacts #1',
    ],
    // Times: real instants with a zone, not after tomorrow.
    [
      "a day that does not exist",
      { contacts: [contact({ updated_at: "2025-02-30T00:00:00Z" })] },
      '"updated_at" is "2025-02-30T00:00:00Z", not a time',
    ],
    ["an hour past 23", { contacts: [contact({ created_at: "2025-01-01T24:00:00Z" })] }, '"created_at" is'],
    [
      "a time without its zone",
      { categories: [tag({ updated_at: "2025-01-01T00:00:00" })] },
      '"updated_at" is "2025-01-01T00:00:00"',
    ],
    ["a number for a time", { reminders: [reminder({ updated_at: 1735689600000 })] }, '"updated_at" is 1735689600000'],
    ["no updated_at", { contacts: [contact({ updated_at: null })] }, '"updated_at" is missing'],
    [
      "an updated_at far ahead",
      { contacts: [contact({ updated_at: "2999-01-01T00:00:00.000Z" })] },
      'contacts #1 ("李雷"): "updated_at" is "2999-01-01T00:00:00.000Z", which lies in the future',
    ],
    [
      "a contact logged two days ahead",
      { contacts: [contact({ last_contact_at: "2025-06-03T12:00:01Z" })] },
      '"last_contact_at" is "2025-06-03T12:00:01Z", which lies in the future',
    ],
    // A backup holds only live rows: a deletion in one would hide a contact that is there.
    [
      "a deleted contact",
      { contacts: [contact({ deleted_at: "2025-01-03T00:00:00.000Z" })] },
      '"deleted_at" is "2025-01-03T00:00:00.000Z": a backup holds only rows',
    ],
    [
      "a deleted reminder",
      { reminders: [reminder({ deleted_at: "2025-01-03T00:00:00.000Z" })] },
      'reminders #1: "deleted_at"',
    ],
    // Text: UTF-16 as JavaScript has it, and nothing PostgreSQL cannot keep.
    ["a number for text", { contacts: [contact({ phone: 13900001111 })] }, '"phone" is 13900001111, not text'],
    ["an object for text", { categories: [tag({ name: { a: 1 } })] }, 'categories #1: "name" is {"a":1}, not text'],
    [
      "an emoji cut in half",
      { contacts: [contact({ notes: "好友 👩🏽".slice(0, 4) })] },
      '"notes" holds a broken character (a lone UTF-16 surrogate) at position 4',
    ],
    [
      "a low surrogate alone",
      { contacts: [contact({ city: "\udc00杭州" })] },
      '"city" holds a broken character (a lone UTF-16 surrogate) at position 1',
    ],
    ["a NUL character", { contacts: [contact({ company: "A\u0000B" })] }, '"company" holds a NUL character'],
    // What the file is made of.
    ["a list that is not one", { reminders: {} }, '"reminders" is not a list'],
    ["a row that is not one", { categories: [[1, 2]] }, "categories #1 is not a row"],
  ])("%s", (_what, parts, detail) => {
    expect(detailOf(backup(parts))).toContain(detail);
  });

  test("a row heavier than the cloud takes for one row", () => {
    const heavy = contact({ notes: "记".repeat(MAX_ROW_BYTES / 3 + 1) });
    expect(detailOf(backup({ contacts: [heavy] }))).toBe(
      'contacts #1 ("李雷") is 17 MB, more than the cloud takes for one row (16 MB)',
    );
  });

  test("the first fault in file order is the one named", () => {
    const lists = backup({
      contacts: [contact(), contact({ id: TAG, name: "韩梅梅", strength: -1, is_demo: 5 })],
      categories: [tag({ sort: 0.5 })],
    });
    expect(detailOf(lists)).toBe('contacts #2 ("韩梅梅"): "strength" is -1, not a whole number from 0 to 100');
  });
});

describe("a sound backup is taken", () => {
  // Real-world text, from the Big List of Naughty Strings
  // (github.com/minimaxir/big-list-of-naughty-strings, blns.json): all well-formed UTF-16.
  const NAUGHTY = [
    "田中さんにあげて下さい",
    "𠜎𠜱𠝹𠱓𠱸𠲖𠳏",
    "👩🏽",
    "🇺🇸🇷🇺🇸🇦🇫🇦🇲",
    "﷽",
    "Ṱ̺̺̕o͞ ̷i̲̬͇̪͙n̝̗͕v̟̜̘̦͟o̶̙̰̠kè͚̮̺̪̹̱̤",
    "<script>alert(123)</script>",
    "\u202atest\u202a",
    "\ufeff",
    "̡͓̞ͅI̗̘̦͝n͇͇͙v̮̫ok̲̫̙͈i̖͙̭̹̠̞n̡̻̮̣̺g̲͈͙̭͙̬͎",
  ];

  test.each(NAUGHTY)("a contact named %j", (name) => {
    const r = checkRestoreRows(backup({ contacts: [contact({ name, notes: name.repeat(3) })] }), NOW);
    expect(r.ok && r.rows.contacts[0]!.name).toBe(name);
  });

  test("rows come back with only the known columns and times in the form Kithra writes", () => {
    const r = checkRestoreRows(
      backup({
        contacts: [
          contact({
            // As PostgreSQL prints a timestamp with its zone, and within a day of clock skew.
            created_at: "2025-01-01 08:00:00+08",
            updated_at: "2025-06-02T11:59:59.5+00:00",
            synced: 1,
            enc: "x",
          }),
        ],
      }),
      NOW,
    );
    if (!r.ok) throw new Error(r.detail);
    expect(r.rows.contacts[0]).toEqual(
      contact({ created_at: "2025-01-01T00:00:00.000Z", updated_at: "2025-06-02T11:59:59.500Z" }),
    );
    expect(r.rows.categories).toEqual([tag()]);
    expect(r.rows.reminders).toEqual([reminder()]);
  });

  test("empty optional fields may be missing or null", () => {
    const sparse = { id: ID, updated_at: "2025-01-01T00:00:00Z" };
    const r = checkRestoreRows({ contacts: [sparse], categories: [], reminders: [] }, NOW);
    expect(r.ok && r.rows.contacts[0]).toMatchObject({ id: ID, name: null, strength: null });
  });
});

describe("the pieces", () => {
  test.each([
    ["2024-02-29T23:59:59.999Z", Date.UTC(2024, 1, 29, 23, 59, 59, 999)],
    ["2024-01-01T08:00:00+08:00", Date.UTC(2024, 0, 1)],
    ["2024-01-01 08:00:00+0800", Date.UTC(2024, 0, 1)],
    ["2023-12-31T19:00-05", Date.UTC(2024, 0, 1)],
    ["2023-02-29T00:00:00Z", null],
    ["2024-13-01T00:00:00Z", null],
    ["2024-01-01T00:60:00Z", null],
    ["2024-01-01T00:00:00+24:00", null],
    ["2024-01-01", null],
    ["yesterday", null],
  ])("%s", (text, at) => {
    expect(instantOf(text)).toBe(at);
  });

  test("a year below 100 is that year, not one of the 1900s", () => {
    expect(new Date(instantOf("0099-01-01T00:00:00Z")!).getUTCFullYear()).toBe(99);
  });

  test.each([
    ["abc", -1],
    ["😀", -1],
    ["a\ud83d", 1],
    ["\ude00a", 0],
    ["😀".split("").reverse().join(""), 0],
  ])("lone surrogate in %j at %i", (text, at) => {
    expect(loneSurrogateAt(text)).toBe(at);
  });
});
