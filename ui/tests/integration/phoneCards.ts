// Cards as phones put them on a server, for the tests against real CardDAV servers: the phone's
// own card is shared with the window's tests.
import { readFileSync } from "node:fs";
import { join } from "node:path";

export { PHONE_CARD } from "../../../host/tests/phone_cards.mjs";

const corpus = (name: string) =>
  readFileSync(join(import.meta.dirname, "../../src/workspace/transfer/corpus", name), "utf8");

// A public sample (corpus/manifest.json names its source) with the UID a server asks for.
export const FORREST = corpus("nodevcf-vcard-3.0.vcf")
  .replace(/\n/g, "\r\n")
  .replace("VERSION:3.0\r\n", "VERSION:3.0\r\nUID:forrest-gump\r\n");
