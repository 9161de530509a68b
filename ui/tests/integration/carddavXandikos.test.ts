// The first sync and an edit each way against a second real server, Xandikos, since servers
// differ in how they answer (sync tokens, hrefs, what they keep of a card).
import { afterAll, beforeAll, expect, test } from "vitest";

import { runPass, type PassDeps } from "../../src/data/carddav/carddavPass";
import { readCard } from "../../src/data/carddav/cardText";
import { CardDavClient } from "../../src/data/carddav/davClient";
import { linkBook, readBook } from "../../src/data/carddav/firstSync";
import { connectRelay, hostTransport } from "../../src/data/carddav/hostTransport";
import { LinkStore, type CardDavAccount } from "../../src/data/carddav/linkStore";
import { LocalDataSource } from "../../src/data/localDataSource";
import { newContactRecord, newId } from "../../src/data/records";
import { FORREST, PHONE_CARD } from "./phoneCards";
import { localOnlyStore } from "./devices";
import { startServeBridge, type ServeBridge } from "./serveBridge";
import { startXandikos, type Xandikos } from "./xandikos";

const USER = "dev-66666666-6666-4666-8666-666666666666";
let server: Xandikos;
let serve: ServeBridge;
let store: LocalDataSource;

beforeAll(async () => {
  server = await startXandikos();
  serve = await startServeBridge();
  store = await localOnlyStore(serve, USER);
  await store.createContacts(USER, [
    newContactRecord({
      id: newId(),
      user_id: USER,
      name: "Bob Stone",
      company: "Initech",
      role: "",
      phone: "+44 20 7946 0000",
    }),
  ]);
  for (const [name, text] of [
    ["ann.vcf", PHONE_CARD],
    ["forrest.vcf", FORREST],
  ]) {
    const put = await server.request("PUT", `${server.book}${name}`, text, { "Content-Type": "text/vcard" });
    expect(put.status).toBeLessThan(300);
  }
});

afterAll(async () => {
  await server?.stop();
  await serve?.stop();
});

test("first sync, then an edit each way, through the host's relay", async () => {
  await connectRelay(serve.invoke, new URL(server.origin));
  const client = new CardDavClient(hostTransport(serve.invoke), "ana", "unused");
  const books = await client.discover(server.origin);
  const book = books.find((b) => b.url === server.book);
  expect(book).toBeDefined();
  const links = new LinkStore(store.bridge, store.db);
  const read = await readBook(client, book!.url, (await store.readLocal(USER)).contacts);
  expect(read.preview.rows.map((r) => r.name).sort()).toEqual(["Ann Lee", "Forrest Gump"]);
  const account: CardDavAccount = {
    server: server.origin,
    username: "ana",
    book: book!.url,
    version: book!.version,
    syncToken: null,
    skipped: [],
  };
  await linkBook(
    {
      userId: USER,
      links,
      newId,
      sink: {
        createContacts: (b) => store.createContacts(USER, b),
        mergeContacts: (b) => store.mergeContacts(USER, b),
      },
    },
    account,
    read,
    [],
  );
  const deps: PassDeps = {
    userId: USER,
    client,
    links,
    contacts: store,
    confirmDeletes: async () => true,
    label: (f) => f,
  };
  const pass = async () => runPass(deps, (await links.account(USER))!);
  expect(await pass()).toMatchObject({ pushed: 1 });
  const byName = async (name: string) => (await store.readLocal(USER)).contacts.find((c) => c.name === name)!;
  const hrefOf = async (name: string) => {
    const id = (await byName(name)).id;
    return (await links.links(USER)).find((l) => l.contactId === id)!.href;
  };
  const bob = await (await server.request("GET", await hrefOf("Bob Stone"))).text();
  expect(readCard(bob)).toMatchObject({ name: "Bob Stone", company: "Initech" });

  // Kithra → server: the photo and the second number stay on the card.
  await store.updateContact(USER, (await byName("Ann Lee")).id, { phone: "+1 555 0303" });
  expect(await pass()).toMatchObject({ pushed: 1, pulled: 0 });
  const ann = await (await server.request("GET", await hrefOf("Ann Lee"))).text();
  expect(readCard(ann)).toMatchObject({ phone: "+1 555 0303" });
  expect(ann.replace(/\r?\n[ \t]/g, "")).toContain("TEL;TYPE=WORK:+1 555 0202");
  expect(ann.replace(/\r?\n[ \t]/g, "")).toContain("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJ");

  // Server → Kithra.
  const href = await hrefOf("Forrest Gump");
  const now = await server.request("GET", href);
  const edited = (await now.text()).replace(/ORG:[^\r\n]*/, "ORG:Gump Fisheries");
  const put = await server.request("PUT", href, edited, {
    "Content-Type": "text/vcard",
    "If-Match": now.headers.get("ETag")!,
  });
  expect(put.status).toBeLessThan(300);
  expect(await pass()).toMatchObject({ pulled: 1, pushed: 0 });
  expect(await byName("Forrest Gump")).toMatchObject({ company: "Gump Fisheries" });
  expect(await pass()).toMatchObject({ pulled: 0, pushed: 0 });
});
