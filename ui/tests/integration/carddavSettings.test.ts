// What the sync settings' address book section drives, against Radicale and the real bridge: a
// wrong password named, then connect, the first sync's preview, linking, and passes that keep
// the two sides equal, through the host's relay as in the desktop app.
import { afterAll, beforeAll, expect, test } from "vitest";

import { CardDavSync } from "../../src/data/carddav/cardDavSync";
import { readCard } from "../../src/data/carddav/cardText";
import { LocalDataSource } from "../../src/data/localDataSource";
import { localOnlyStore } from "./devices";
import { startRadicale, type Radicale } from "./radicale";
import { startServeBridge, type ServeBridge } from "./serveBridge";

const USER = "dev-44444444-4444-4444-8444-444444444444";
const CARD =
  "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:dana\r\nFN:Dana Ruiz\r\nN:Ruiz;Dana;;;\r\nTEL;TYPE=CELL:+1 555 0404\r\nEND:VCARD\r\n";

let radicale: Radicale;
let serve: ServeBridge;
let source: LocalDataSource;
let changes = 0;

beforeAll(async () => {
  radicale = await startRadicale();
  serve = await startServeBridge();
  source = await localOnlyStore(serve, USER);
  const put = await radicale.request("PUT", `${radicale.book}dana.vcf`, CARD, { "Content-Type": "text/vcard" });
  expect(put.status).toBe(201);
});

afterAll(async () => {
  await radicale?.stop();
  await serve?.stop();
});

const controller = () =>
  new CardDavSync({
    source,
    userId: () => USER,
    credentials: null,
    invoke: serve.invoke,
    changed: () => changes++,
  });

test("connect, preview, link and sync as the settings do", async () => {
  const sync = controller();
  await sync.connect(radicale.origin, radicale.user, "wrong");
  expect(sync.getState()).toMatchObject({ phase: "off", fault: "auth" });
  await sync.connect("http://192.0.2.1:5232", radicale.user, radicale.password);
  expect(sync.getState()).toMatchObject({ phase: "off", fault: "insecure" });

  await sync.connect(radicale.origin, radicale.user, radicale.password);
  const preview = sync.getState();
  expect(preview).toMatchObject({ phase: "preview", fault: null });
  expect(preview.read?.preview.rows.map((r) => r.name)).toEqual(["Dana Ruiz"]);

  await sync.link([]);
  expect(sync.getState()).toMatchObject({ phase: "linked", fault: null, syncing: false });
  expect(changes).toBeGreaterThan(0);
  const [dana] = (await source.readLocal(USER)).contacts;
  expect(dana).toMatchObject({ name: "Dana Ruiz", phone: "+1 555 0404" });

  // A later run: the link is read back from the database and a pass carries an edit.
  const again = controller();
  await again.connect(radicale.origin, radicale.user, radicale.password);
  again.cancel();
  await source.updateContact(USER, dana!.id, { company: "Umbrella" });
  await again.start();
  again.stop();
  expect(again.getState()).toMatchObject({ phase: "linked", fault: null });
  expect(again.getState().last).toMatchObject({ pushed: 1 });
  const card = await (await radicale.request("GET", `${radicale.book}dana.vcf`)).text();
  expect(readCard(card)).toMatchObject({ name: "Dana Ruiz", company: "Umbrella", phone: "+1 555 0404" });

  await again.disconnect();
  expect(again.getState().phase).toBe("off");
});

test("a book linked before signing in moves to the account; the next account never uses its password", async () => {
  const DEVICE = "dev-55555555-5555-4555-8555-555555555555";
  const ACCOUNT = "66666666-6666-4666-8666-666666666666";
  const OTHER = "77777777-7777-4777-8777-777777777777";
  const keyring = new Map<string, string>();
  const credentials = {
    get: async (k: string) => keyring.get(k) ?? null,
    set: async (k: string, v: string) => void keyring.set(k, v),
    remove: async (k: string) => void keyring.delete(k),
  };
  let user = DEVICE;
  const make = () =>
    new CardDavSync({ source, userId: () => user, credentials, invoke: serve.invoke, changed: () => changes++ });

  await source.setSyncMode(DEVICE, "local");
  const sync = make();
  await sync.start();
  await sync.connect(radicale.origin, radicale.user, radicale.password);
  await sync.link([]);
  expect(sync.getState()).toMatchObject({ phase: "linked", fault: null });

  // Signing in: the contacts and the book go to the account, and so does the password.
  await source.claimAccount(DEVICE, ACCOUNT);
  user = ACCOUNT;
  await sync.userLoaded();
  expect(sync.getState()).toMatchObject({ phase: "linked", server: radicale.origin });
  expect([...keyring.keys()]).toEqual([`carddav.password.${ACCOUNT}`]);
  await sync.syncNow();
  expect(sync.getState()).toMatchObject({ fault: null, last: { pushed: 0 } });
  const later = make();
  await later.start();
  later.stop();
  expect(later.getState()).toMatchObject({ phase: "linked", fault: null });
  expect((await source.readLocal(ACCOUNT)).contacts.map((c) => c.name)).toContain("Dana Ruiz");

  // Another account with a book on the same server but no password of its own is refused there,
  // rather than let in with the last account's password.
  const { LinkStore } = await import("../../src/data/carddav/linkStore");
  await new LinkStore(source.bridge, source.db).saveAccount(OTHER, {
    server: radicale.origin,
    username: radicale.user,
    book: radicale.book,
    version: "3.0",
    syncToken: null,
    skipped: [],
  });
  user = OTHER;
  await sync.syncNow(); // before the workspace has loaded the next account: nothing runs
  expect(sync.getState()).toMatchObject({ fault: null, last: { pushed: 0 } });
  await sync.userLoaded();
  expect(sync.getState()).toMatchObject({ phase: "linked", last: null });
  await sync.syncNow();
  sync.stop();
  expect(sync.getState()).toMatchObject({ fault: "auth", last: null });
});
