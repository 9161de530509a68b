import { expect, test } from "vitest";
import { decodeText, formatOf, readBlob } from "./fileAccess";

const bytes = (...b: number[]) => new Uint8Array(b).buffer;

test.each([
  ["UTF-8", bytes(0x41, 0xc3, 0xa5), "Aå"],
  ["UTF-8 with a mark", bytes(0xef, 0xbb, 0xbf, 0x41), "A"],
  ["UTF-16LE with a mark", bytes(0xff, 0xfe, 0x41, 0x00, 0xe5, 0x00), "Aå"],
  ["Windows-1252", bytes(0x41, 0xe5, 0xe9), "Aåé"],
])("decodeText: %s", (_, input, text) => {
  expect(decodeText(input)).toBe(text);
});

test.each([
  ["people.VCF", "", "vcard"],
  ["backup.json", "", "backup"],
  ["x.csv", "BEGIN:VCARD", "csv"],
  ["contacts", "  BEGIN:VCARD\r\n", "vcard"],
  ["contacts", '{"format"', "backup"],
  ["contacts", "Name,E-mail", "csv"],
])("formatOf(%s, %s) → %s", (name, text, format) => {
  expect(formatOf(name, text)).toBe(format);
});

test.each([0, 1, 6, 7, 8, 50])("readBlob reads a file of %i bytes whole, across pieces of 7", async (size) => {
  const bytes = Uint8Array.from({ length: size }, (_, i) => (i * 31 + 7) & 0xff);
  expect([...new Uint8Array(await readBlob(new Blob([bytes]), 7))]).toEqual([...bytes]);
});

test("readBlob tells the bytes read after each piece", async () => {
  const heard: number[] = [];
  await readBlob(new Blob([new Uint8Array(20)]), 7, (done) => heard.push(done));
  expect(heard).toEqual([7, 14, 20]);
});
