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

// Files with no mark in the sets that Windows and phones of each country write. Each is read in
// its own set, not as Windows-1252 with every name garbled; Latin text stays Windows-1252.
const hex = (h: string) => Uint8Array.from(h.match(/../g)!, (x) => parseInt(x, 16)).buffer;
test.each([
  [
    "Shift_JIS",
    "96bc914f2c8381815b838b0a8e52936391be98592c7461726f406578616d706c652e6a700a",
    "名前,メール\n山田太郎,taro@example.jp\n",
  ],
  [
    "GBK",
    "d0d5c3fb2cb5e7d7d3d3cabcfe0ad5c5ceb02c7a68616e67406578616d706c652e636e0a",
    "姓名,电子邮件\n张伟,zhang@example.cn\n",
  ],
  [
    "EUC-KR",
    "c0ccb8a72cc0ccb8dec0cf0ab1e8b9cebcf62c6d696e7375406578616d706c652e6b720a",
    "이름,이메일\n김민수,minsu@example.kr\n",
  ],
  [
    "Big5",
    "a96da6572cb971a46cb66ca5f30ab3afa46aa4e52c6368616e406578616d706c652e74770a",
    "姓名,電子郵件\n陳大文,chan@example.tw\n",
  ],
  [
    "Windows-1251",
    "c8ecff2ccfeef7f2e00ac8e2e0ed20cfe5f2f0eee22c6976616e406578616d706c652e72750a",
    "Имя,Почта\nИван Петров,ivan@example.ru\n",
  ],
  [
    "Windows-1252, accents among ASCII letters",
    "4e616d652c436974790a4a6f73e9204dfc6c6c65722c4bf66c6e0a4672616ee76f697365204475626f69732c426573616ee76f6e0ac57361204e79737472f66d2c47f67465626f72670a",
    "Name,City\nJosé Müller,Köln\nFrançoise Dubois,Besançon\nÅsa Nyström,Göteborg\n",
  ],
])("decodeText: %s without a mark", (_, bytes, text) => {
  expect(decodeText(hex(bytes))).toBe(text);
});
