import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, test } from "vitest";

import { mergeFields } from "./cardMerge";
import { NO_FIELDS, cardRevision, newCard, readCard, rewriteCard, type CardFields } from "./cardText";

const corpus = (name: string) =>
  readFileSync(join(import.meta.dirname, "../../workspace/transfer/corpus", name), "utf8");
const NOW = new Date("2026-03-04T05:06:07.891Z");

// A phone's card: 3.0, a photo, two numbers (the second the preferred one), an address, a group.
const PHONE = [
  "BEGIN:VCARD",
  "VERSION:3.0",
  "N:Lee;Ann;;;",
  "FN:Ann Lee",
  "ORG:Globex;Research",
  "TEL;TYPE=HOME:+1 555 0100",
  "TEL;TYPE=CELL,PREF:+1 555 0199",
  "item1.EMAIL;TYPE=INTERNET:ann@globex.example",
  "item1.X-ABLabel:work",
  "ADR;TYPE=HOME:;;1 Main St;Springfield;IL;62701;USA",
  "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQEASABIAAD/2wBDAAMCAgICAgMCAgIDAwMDBAYEBAQEBAgGBgUGCQgKCgkICQkKDA8MCgsOCwkJDRENDg8QEBEQCgwSExIQEw8QEBD",
  " /2wBDAQMDAwQDBAgEBAgQCwkLEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBA=",
  "X-SOCIALPROFILE;TYPE=twitter:https://example.com/ann",
  "REV:2024-01-02T03:04:05Z",
  "END:VCARD",
  "",
].join("\r\n");

const fields = (over: Partial<CardFields>): CardFields => ({ ...NO_FIELDS, ...over });
const lines = (card: string) => card.split("\r\n");

describe("reading a card", () => {
  test("takes the preferred number and the card's other fields", () => {
    expect(readCard(PHONE)).toEqual(
      fields({
        name: "Ann Lee",
        company: "Globex",
        phone: "+1 555 0199",
        email: "ann@globex.example",
        city: "Springfield",
      }),
    );
  });
  test.each([["no card"], ["BEGIN:VCARD\r\nVERSION:3.0\r\nFN:A\r\nbroken line\r\nEND:VCARD\r\n"], [PHONE + PHONE]])(
    "is null for what is no single readable card: %#",
    (text) => expect(readCard(text)).toBeNull(),
  );
  test.each([
    ["REV:2024-01-02T03:04:05Z", Date.UTC(2024, 0, 2, 3, 4, 5)],
    ["REV:20240102T030405Z", Date.UTC(2024, 0, 2, 3, 4, 5)],
    ["REV:20240102T040405+0100", Date.UTC(2024, 0, 2, 3, 4, 5)],
    ["REV:2024-01-02", Date.UTC(2024, 0, 2)],
    ["REV:yesterday", null],
    ["NOTE:no rev", null],
  ])("reads when it was changed: %s", (line, when) => {
    expect(cardRevision(`BEGIN:VCARD\r\nVERSION:4.0\r\n${line}\r\nEND:VCARD\r\n`)).toBe(when);
  });
});

describe("writing a change back", () => {
  const before = readCard(PHONE)!;
  const untouched = (card: string) =>
    lines(card).filter((l) => !/^(FN|N|TEL|ORG|EMAIL|item1\.EMAIL|ADR|NOTE|TITLE|BDAY|REV)[;:]/.test(l));

  test.each<[string, Partial<CardFields>, string[], string[]]>([
    [
      "the preferred number",
      { phone: "+1 555 0123" },
      ["TEL;TYPE=CELL,PREF:+1 555 0123", "TEL;TYPE=HOME:+1 555 0100"],
      [],
    ],
    [
      "the name, with N",
      { name: "Ann Marie Lee-Smith" },
      ["FN:Ann Marie Lee-Smith", "N:Lee-Smith;Ann Marie;;;"],
      ["FN:Ann Lee"],
    ],
    ["the organisation, keeping its unit", { company: "Initech; East" }, ["ORG:Initech\\; East;Research"], []],
    [
      "the city, keeping the street",
      { city: "Shelbyville" },
      ["ADR;TYPE=HOME:;;1 Main St;Shelbyville;IL;62701;USA"],
      [],
    ],
    ["an email in its group", { email: "ann@initech.example" }, ["item1.EMAIL;TYPE=INTERNET:ann@initech.example"], []],
    [
      "a new title and note",
      { role: "CTO", notes: "met at a fair, 2024\nlikes tea" },
      ["TITLE:CTO", "NOTE:met at a fair\\, 2024\\nlikes tea"],
      [],
    ],
    ["a birthday in the card's 3.0 form", { birthday: "1985-04-12" }, ["BDAY:1985-04-12"], []],
    ["an email removed", { email: null }, [], ["item1.EMAIL;TYPE=INTERNET:ann@globex.example"]],
  ])("%s", (_, change, present, absent) => {
    const after = { ...before, ...change };
    const card = rewriteCard(PHONE, before, after, NOW);
    for (const l of present) expect(lines(card)).toContain(l);
    for (const l of absent) expect(lines(card)).not.toContain(l);
    expect(untouched(card)).toEqual(untouched(PHONE));
    expect(lines(card)).toContain("REV:20260304T050607Z");
    expect(readCard(card)).toEqual(after);
  });

  test("leaves a card whose fields did not change exactly as it came", () => {
    expect(rewriteCard(PHONE, before, { ...before }, NOW)).toBe(PHONE);
  });

  test("writes 4.0 values in 4.0 cards and keeps a birthday without year", () => {
    const card = corpus("pyvobject-vcard40-simple.vcf");
    const was = readCard(card)!;
    const now = rewriteCard(card, was, { ...was, birthday: "1990-01-31", phone: "+44 20 7946 0000" }, NOW);
    expect(readCard(now)).toEqual({ ...was, birthday: "1990-01-31", phone: "+44 20 7946 0000" });
    expect(now).toMatch(/\r\nBDAY[^:]*:19900131\r\n/);
  });

  test.each([
    ["ezvcard-rfc6350-example.vcf"],
    ["nodevcf-vcard-3.0.vcf"],
    ["nodevcf-ex-apple1.vcf"],
    ["ezvcard-evolution.vcf"],
    ["folkerkinzel-v3-google.vcf"],
  ])("a public sample, %s, reads back with the change and keeps every other line", (name) => {
    const first = corpus(name).split(/(?<=END:VCARD)\r?\n/)[0]!;
    const was = readCard(first)!;
    expect(was).not.toBeNull();
    const now = rewriteCard(first, was, { ...was, notes: "rewritten", company: "Kithra Test" }, NOW);
    expect(readCard(now)).toEqual({ ...was, notes: "rewritten", company: "Kithra Test" });
    const kept = (c: string) =>
      c
        .replace(/\r?\n[ \t]/g, "")
        .split(/\r?\n/)
        .filter((l) => l && !/^(?:[\w-]+\.)?(NOTE|ORG|REV)[;:]/i.test(l));
    expect(kept(now)).toEqual(kept(first));
  });

  test.each([["3.0"], ["4.0"]] as const)("a new %s card reads back as the contact it came from", (version) => {
    const contact = fields({
      name: "王小明",
      company: "Acme",
      phone: "+86 10 1234 5678",
      email: "x@acme.cn",
      city: "北京",
      birthday: "1980-02-29",
      notes: "a, b; c",
    });
    const card = newCard(contact, "0f1e2d3c-0000-4000-8000-000000000001", version, NOW);
    expect(card).toContain(`VERSION:${version}\r\n`);
    expect(readCard(card)).toEqual(contact);
    if (version === "3.0") expect(lines(card)).toContain("N:;王小明;;;");
  });
});

describe("merging both sides' changes", () => {
  const base = fields({ name: "Ann Lee", phone: "1", email: "a@x", notes: "old" });
  const label = (f: string) => `[${f}]`;
  test.each<[string, Partial<CardFields>, Partial<CardFields>, boolean, Partial<CardFields>, string[]]>([
    ["different fields merge", { phone: "2" }, { email: "b@x" }, true, { phone: "2", email: "b@x" }, []],
    ["the same change is no conflict", { phone: "2" }, { phone: "2" }, false, { phone: "2" }, []],
    [
      "newer local wins, the server's value goes to the notes",
      { phone: "2" },
      { phone: "3" },
      true,
      { phone: "2", notes: "old\n[phone]: 3" },
      ["phone"],
    ],
    [
      "newer server wins, Kithra's value goes to the notes",
      { phone: "2" },
      { phone: "3" },
      false,
      { phone: "3", notes: "old\n[phone]: 2" },
      ["phone"],
    ],
    [
      "a field emptied on one side and changed on the other",
      { email: null },
      { email: "c@x" },
      false,
      { email: "c@x" },
      ["email"],
    ],
    ["both notes kept", { notes: "mine" }, { notes: "theirs" }, true, { notes: "mine\ntheirs" }, ["notes"]],
  ])("%s", (_, local, remote, localNewer, expected, conflicts) => {
    const merged = mergeFields(base, { ...base, ...local }, { ...base, ...remote }, localNewer, label);
    expect(merged.fields).toEqual({ ...base, ...expected });
    expect(merged.conflicts).toEqual(conflicts);
  });
});
