// Cards as phones put them on a server, for the tests against real CardDAV servers.
import { readFileSync } from "node:fs";
import { join } from "node:path";

const corpus = (name: string) =>
  readFileSync(join(import.meta.dirname, "../../src/workspace/transfer/corpus", name), "utf8");

// As a phone writes it: vCard 3.0, a photo, two numbers, an address Kithra does not read whole.
export const PHONE_CARD = [
  "BEGIN:VCARD",
  "VERSION:3.0",
  "UID:ann-phone-1",
  "N:Lee;Ann;;;",
  "FN:Ann Lee",
  "TEL;TYPE=CELL:+1 555 0101",
  "TEL;TYPE=WORK:+1 555 0202",
  "EMAIL;TYPE=INTERNET:ann@example.com",
  "ADR;TYPE=HOME:;;1 Main St;Springfield;IL;62701;USA",
  "PHOTO;ENCODING=b;TYPE=PNG:iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==",
  "REV:2020-01-01T00:00:00Z",
  "END:VCARD",
  "",
].join("\r\n");

// A public sample (corpus/manifest.json names its source) with the UID a server asks for.
export const FORREST = corpus("nodevcf-vcard-3.0.vcf")
  .replace(/\n/g, "\r\n")
  .replace("VERSION:3.0\r\n", "VERSION:3.0\r\nUID:forrest-gump\r\n");
