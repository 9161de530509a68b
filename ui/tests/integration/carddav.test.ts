// Two-way sync with a real CardDAV server (Radicale) and the real SQL bridge: cards put there as a
// phone puts them reach Kithra through the first sync's preview, and from then on edits, conflicts,
// deletions and an outage on either side leave both sides equal, with every line Kithra does not
// read kept on the cards.
import { afterAll, beforeAll, describe, expect, test } from "vitest";

import { runPass, type PassDeps } from "../../src/data/carddav/carddavPass";
import { readCard } from "../../src/data/carddav/cardText";
import { CardDavClient, type AddressBook } from "../../src/data/carddav/davClient";
import { fetchTransport, type DavTransport } from "../../src/data/carddav/davTransport";
import { connectRelay, hostTransport } from "../../src/data/carddav/hostTransport";
import { linkBook, readBook } from "../../src/data/carddav/firstSync";
import { LinkStore, type CardDavAccount } from "../../src/data/carddav/linkStore";
import { LocalDataSource } from "../../src/data/localDataSource";
import { newContactRecord, newId, type Contact } from "../../src/data/records";
import type { DuplicateChoice } from "../../src/cards/importPlan";
import { FORREST, PHONE_CARD } from "./phoneCards";
import { startRadicale, type Radicale } from "./radicale";
import { localOnlyStore } from "./devices";
import { startServeBridge, type ServeBridge } from "./serveBridge";

const USER = "dev-33333333-3333-4333-8333-333333333333";
// A card that looks like a contact already in Kithra.
const CARLA =
  "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:carla\r\nFN:Carla Diaz\r\nEMAIL:carla@example.org\r\nTITLE:Editor\r\nEND:VCARD\r\n";

// The same journey with the requests sent from the page and through the host's relay.
describe.each([["the page's fetch"], ["the host's relay"]])("a CardDAV address book through %s, both ways", (via) => {
  let radicale: Radicale;
  let serve: ServeBridge;
  let store: LocalDataSource;
  let links: LinkStore;
  let book: AddressBook;
  let account: CardDavAccount;
  const asked: number[] = [];
  let answer = true;

  let transport: DavTransport;
  const client = () => new CardDavClient(transport, radicale.user, radicale.password);
  const deps = (): PassDeps => ({
    userId: USER,
    client: client(),
    links,
    contacts: store,
    confirmDeletes: async (n) => {
      asked.push(n);
      return answer;
    },
    label: (f) => f,
  });
  // Each pass reads the account afresh, as the settings do: the token the last pass left.
  const pass = async () => runPass(deps(), (await links.account(USER))!);
  const contacts = async () => (await store.readLocal(USER)).contacts;
  const byName = async (name: string) => (await contacts()).find((c) => c.name === name);
  const cardAt = async (href: string) => {
    const res = await radicale.request("GET", href);
    return { status: res.status, text: await res.text(), etag: res.headers.get("ETag") };
  };
  const hrefOf = async (name: string) => {
    const c = await byName(name);
    return (await links.links(USER)).find((l) => l.contactId === c?.id)?.href;
  };
  const phonePut = (href: string, text: string, etag?: string | null) =>
    radicale.request("PUT", href, text, {
      "Content-Type": "text/vcard",
      ...(etag ? { "If-Match": etag } : { "If-None-Match": "*" }),
    });

  beforeAll(async () => {
    radicale = await startRadicale();
    serve = await startServeBridge();
    store = await localOnlyStore(serve, USER);
    links = new LinkStore(store.bridge, store.db);
    if (via === "the page's fetch") transport = fetchTransport();
    else {
      transport = hostTransport(serve.invoke);
      await connectRelay(serve.invoke, new URL(radicale.origin));
    }
    const here: Contact[] = [
      newContactRecord({
        id: newId(),
        user_id: USER,
        name: "Bob Stone",
        company: "Initech",
        role: "",
        phone: "+44 20 7946 0000",
      }),
      newContactRecord({
        id: newId(),
        user_id: USER,
        name: "Carla Diaz",
        company: "",
        role: "",
        phone: "+34 600 000 000",
        email: "carla@example.org",
      }),
    ];
    await store.createContacts(USER, here);
    for (const [name, text] of [
      ["ann.vcf", PHONE_CARD],
      ["forrest.vcf", FORREST],
      ["carla.vcf", CARLA],
    ])
      expect((await phonePut(`${radicale.book}${name}`, text!)).status).toBe(201);
  });

  afterAll(async () => {
    await radicale?.stop();
    await serve?.stop();
  });

  test("a wrong password is named as such", async () => {
    const wrong = new CardDavClient(transport, radicale.user, "not it");
    await expect(wrong.discover(radicale.origin)).rejects.toMatchObject({ fault: "auth" });
  });

  test("first sync: the preview finds the look-alike, then every card and contact is linked", async () => {
    const books = await client().discover(radicale.origin);
    expect(books).toHaveLength(1);
    book = books[0]!;
    expect(book).toMatchObject({ url: radicale.book, name: "Phone", syncs: true });
    account = {
      server: radicale.origin,
      username: radicale.user,
      book: book.url,
      version: book.version,
      syncToken: null,
      skipped: [],
    };
    const read = await readBook(client(), book.url, await contacts());
    expect(read.preview.rows.map((r) => r.name).sort()).toEqual(["Ann Lee", "Carla Diaz", "Forrest Gump"]);
    expect(read.preview.duplicates).toBe(1);
    const choices = read.preview.matches.map((m): DuplicateChoice => (m ? "merge" : "add"));
    const outcome = await linkBook(
      {
        userId: USER,
        links,
        sink: {
          createContacts: (b) => store.createContacts(USER, b),
          mergeContacts: (b) => store.mergeContacts(USER, b),
        },
        newId,
      },
      account,
      read,
      choices,
    );
    expect(outcome).toMatchObject({ added: 2, merged: 1 });
    account = (await links.account(USER))!;

    const first = await pass();
    // Bob goes there as a new card; Carla, merged, gets Kithra's phone on her card.
    expect(first).toMatchObject({ pushed: 2, deletedHere: 0, deletedThere: 0, conflicts: 0 });
    expect((await contacts()).map((c) => c.name).sort()).toEqual([
      "Ann Lee",
      "Bob Stone",
      "Carla Diaz",
      "Forrest Gump",
    ]);
    expect(await byName("Carla Diaz")).toMatchObject({
      email: "carla@example.org",
      role: "Editor",
      phone: "+34 600 000 000",
    });
    const bob = await cardAt((await hrefOf("Bob Stone"))!);
    expect(readCard(bob.text)).toMatchObject({ name: "Bob Stone", company: "Initech", phone: "+44 20 7946 0000" });
    expect(bob.text).toContain("VERSION:3.0");
    const carla = await cardAt((await hrefOf("Carla Diaz"))!);
    expect(readCard(carla.text)).toMatchObject({ phone: "+34 600 000 000", role: "Editor" });

    // Nothing changed: nothing moves.
    expect(await pass()).toMatchObject({ pulled: 0, pushed: 0 });
  });

  test("an edit in Kithra reaches the card and keeps its photo, second number and address", async () => {
    const ann = (await byName("Ann Lee"))!;
    await store.updateContact(USER, ann.id, { phone: "+1 555 0303", company: "Globex" });
    expect(await pass()).toMatchObject({ pushed: 1, pulled: 0 });
    const card = await cardAt((await hrefOf("Ann Lee"))!);
    expect(readCard(card.text)).toMatchObject({ phone: "+1 555 0303", company: "Globex" });
    const lines = card.text.replace(/\r?\n[ \t]/g, "").split(/\r?\n/);
    expect(lines).toContain("TEL;TYPE=WORK:+1 555 0202");
    expect(lines).toContain("ADR;TYPE=HOME:;;1 Main St;Springfield;IL;62701;USA");
    expect(lines.find((l) => l.startsWith("PHOTO"))).toContain("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJ");
  });

  test("after passes with nothing to do, a change another window wrote straight into the file still goes", async () => {
    expect(await pass()).toMatchObject({ pulled: 0, pushed: 0 });
    expect(await pass()).toMatchObject({ pulled: 0, pushed: 0 });
    const ann = (await byName("Ann Lee"))!;
    await store.bridge.execute(store.db, "UPDATE contacts SET birthday=? WHERE id=?", ["1990-03-04", ann.id]);
    expect(await pass()).toMatchObject({ pulled: 0, pushed: 1 });
    expect(readCard((await cardAt((await hrefOf("Ann Lee"))!)).text)).toMatchObject({ birthday: "1990-03-04" });
  });

  test("an edit on the phone reaches Kithra", async () => {
    const href = (await hrefOf("Forrest Gump"))!;
    const now = await cardAt(href);
    const edited = now.text.replace(/ORG:[^\r\n]*/, "ORG:Gump Fisheries");
    expect((await phonePut(href, edited, now.etag)).status).toBeLessThan(300);
    expect(await pass()).toMatchObject({ pulled: 1, pushed: 0 });
    expect(await byName("Forrest Gump")).toMatchObject({ company: "Gump Fisheries", role: "Shrimp Man" });
  });

  test("both sides changed: fields merge, the newer side wins and the other value is kept in the notes", async () => {
    const ann = (await byName("Ann Lee"))!;
    await store.updateContact(USER, ann.id, { email: "ann@kithra.example", role: "Designer" });
    const href = (await hrefOf("Ann Lee"))!;
    const now = await cardAt(href);
    // The phone's edit comes later than Kithra's, by its REV.
    const later = new Date(Date.now() + 60_000).toISOString().replace(/\.\d+/, "");
    const edited = now.text
      .replace(/EMAIL;TYPE=INTERNET:[^\r\n]*/, "EMAIL;TYPE=INTERNET:ann@phone.example")
      .replace(/REV:[^\r\n]*/, `REV:${later}`)
      .replace(/TEL;TYPE=WORK:[^\r\n]*/, "TEL;TYPE=WORK:+1 555 0909");
    expect((await phonePut(href, edited, now.etag)).status).toBeLessThan(300);
    expect(await pass()).toMatchObject({ conflicts: 1, pushed: 1 });
    const merged = (await byName("Ann Lee"))!;
    expect(merged).toMatchObject({ email: "ann@phone.example", role: "Designer" });
    expect(merged.notes).toContain("ann@kithra.example");
    const card = await cardAt(href);
    expect(readCard(card.text)).toMatchObject({ email: "ann@phone.example", role: "Designer", notes: merged.notes });
    expect(card.text).toContain("TEL;TYPE=WORK:+1 555 0909");
    expect(await pass()).toMatchObject({ pulled: 0, pushed: 0 });
  });

  test("a card changed on the phone while the pass writes it (412) is read again and merged", async () => {
    const forrest = (await byName("Forrest Gump"))!;
    await store.updateContact(USER, forrest.id, { role: "Captain" });
    const href = (await hrefOf("Forrest Gump"))!;
    // The phone writes between the pass's read and its write: the first PUT meets a new ETag.
    const inner = transport;
    let raced = false;
    transport = async (request) => {
      if (request.method === "PUT" && request.url === href && !raced) {
        raced = true;
        const now = await cardAt(href);
        const edited = now.text.replace(
          /EMAIL;TYPE=PREF,INTERNET:[^\r\n]*/,
          "EMAIL;TYPE=PREF,INTERNET:forrest@phone.example",
        );
        expect((await phonePut(href, edited, now.etag)).status).toBeLessThan(300);
      }
      return inner(request);
    };
    try {
      expect(await pass()).toMatchObject({ pushed: 1 });
    } finally {
      transport = inner;
    }
    expect(raced).toBe(true);
    const card = await cardAt(href);
    expect(readCard(card.text)).toMatchObject({ role: "Captain", email: "forrest@phone.example" });
    expect(await byName("Forrest Gump")).toMatchObject({ role: "Captain", email: "forrest@phone.example" });
    expect(await pass()).toMatchObject({ pulled: 0, pushed: 0 });
  });

  test("a card deleted on the phone goes in Kithra, asking first when it is more than a tenth", async () => {
    const href = (await hrefOf("Bob Stone"))!;
    const card = await cardAt(href);
    expect((await radicale.request("DELETE", href, undefined, { "If-Match": card.etag! })).status).toBeLessThan(300);
    asked.length = 0;
    answer = false;
    expect(await pass()).toMatchObject({ deletedHere: 0, declined: 1 });
    expect(await byName("Bob Stone")).toBeDefined();
    answer = true;
    expect(await pass()).toMatchObject({ deletedHere: 1 });
    expect(asked).toEqual([1, 1]);
    expect(await byName("Bob Stone")).toBeUndefined();
  });

  test("a contact deleted in Kithra goes from the server", async () => {
    const carla = (await byName("Carla Diaz"))!;
    const href = (await hrefOf("Carla Diaz"))!;
    await store.deleteContacts(USER, [carla.id]);
    expect(await pass()).toMatchObject({ deletedThere: 1 });
    expect((await cardAt(href)).status).toBe(404);
    expect((await links.links(USER)).map((l) => l.contactId)).not.toContain(carla.id);
  });

  test("the server stopped mid-way loses nothing: the edit waits and goes once it is back", async () => {
    const forrest = (await byName("Forrest Gump"))!;
    await store.updateContact(USER, forrest.id, { city: "Greenbow" });
    await radicale.stopServer();
    await expect(pass()).rejects.toMatchObject({ fault: "notfound" });
    expect(await byName("Forrest Gump")).toMatchObject({ city: "Greenbow" });
    await radicale.start();
    expect(await pass()).toMatchObject({ pushed: 1 });
    const card = await cardAt((await hrefOf("Forrest Gump"))!);
    expect(readCard(card.text)).toMatchObject({ city: "Greenbow", company: "Gump Fisheries" });
    expect(card.text).toContain("42 Plantation St.");
  });
});
