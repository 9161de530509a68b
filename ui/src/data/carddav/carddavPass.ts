// One pass between Kithra and the linked address book: read what changed on the server, plan,
// ask before deleting many, write here, then write there card by card. Each step leaves both sides
// and the links consistent, so a pass cut off anywhere (server down, network gone) loses nothing:
// the next one finds what is still different and goes on from there.
import type { ImportField } from "../../cards/importRow";
import type { Contact, ContactPatch } from "../records";
import { mergeFields } from "./cardMerge";
import { readCard, rewriteCard, sameFields } from "./cardText";
import type { BookChanges, RemoteCard } from "./davClient";
import { DavError } from "./davError";
import type { CardDavAccount, CardLink, LinkStore } from "./linkStore";
import { mustAsk, planPass, withoutDeletions, deletionsIn, patchTo, type Push } from "./passPlan";
import { isQuiet, markAfter } from "./quietPass";

/** The requests a pass makes of the server. */
export interface DavBook {
  changesSince(book: string, token: string): Promise<BookChanges | null>;
  etags(book: string): Promise<Map<string, string>>;
  cards(book: string, urls: readonly string[]): Promise<RemoteCard[]>;
  put(url: string, text: string, etag: string | null): Promise<string | null>;
  remove(url: string, etag: string): Promise<void>;
}

/** The contacts a pass reads and writes. */
export interface ContactSide {
  readLocal(userId: string): Promise<{ contacts: Contact[] }>;
  createContacts(userId: string, contacts: Contact[]): Promise<void>;
  writeContact(userId: string, id: string, patch: ContactPatch): Promise<void>;
  deleteContacts(userId: string, ids: string[]): Promise<void>;
}

export interface PassDeps {
  userId: string;
  client: DavBook;
  links: LinkStore;
  contacts: ContactSide;
  /** Asked when the pass would delete more than a tenth of the linked contacts; false keeps them. */
  confirmDeletes: (count: number) => Promise<boolean>;
  label: (field: ImportField) => string;
  now?: () => Date;
  newId?: () => string;
}

export interface PassOutcome {
  pulled: number;
  pushed: number;
  deletedHere: number;
  deletedThere: number;
  conflicts: number;
  skipped: string[];
  /** Deletions the user declined; they wait for the next pass. */
  declined: number;
}

interface RemoteChanges {
  changed: RemoteCard[];
  deleted: string[];
  token: string | null;
}

/**
 * What changed on the server since the account's token, or by ETags where the book keeps no tokens;
 * `sinceToken`: the server's answer for the token, when the pass has asked already.
 */
async function remoteChanges(
  client: DavBook,
  account: CardDavAccount,
  links: readonly CardLink[],
  sinceToken?: BookChanges | null,
): Promise<RemoteChanges> {
  const known = new Map(links.map((l) => [l.href, l.etag]));
  let changes =
    sinceToken !== undefined
      ? sinceToken
      : account.syncToken
        ? await client.changesSince(account.book, account.syncToken)
        : null;
  let listing: Map<string, string> | null = null;
  let deleted: string[] = [];
  let token: string | null = null;
  if (changes) {
    deleted = changes.deleted;
    token = changes.token;
  } else {
    // No token yet, or one the server forgot: the whole book, compared with the links.
    changes = await client.changesSince(account.book, "");
    listing = changes ? changes.changed : await client.etags(account.book);
    token = changes?.token ?? null;
    deleted = links.filter((l) => !listing!.has(l.href)).map((l) => l.href);
  }
  const urls = [...(listing ?? changes!.changed)].filter(([url, etag]) => known.get(url) !== etag).map(([url]) => url);
  const changed = urls.length > 0 ? await client.cards(account.book, urls) : [];
  const fetched = new Set(changed.map((c) => c.url));
  // Gone between the listing and the read: deleted.
  for (const url of urls) if (!fetched.has(url) && known.has(url)) deleted.push(url);
  return { changed, deleted, token };
}

const NOTHING: PassOutcome = {
  pulled: 0,
  pushed: 0,
  deletedHere: 0,
  deletedThere: 0,
  conflicts: 0,
  skipped: [],
  declined: 0,
};

export async function runPass(deps: PassDeps, account: CardDavAccount): Promise<PassOutcome> {
  const { userId, client, links: store, contacts: side } = deps;
  const now = deps.now ?? (() => new Date());
  const newId = deps.newId ?? (() => crypto.randomUUID());
  // Read before the contacts, so that a change made while the pass runs is seen by the next one.
  const version = await store.contactsVersion(userId);
  const mark = store.quietMark(userId);
  let sinceToken: BookChanges | null | undefined;
  if (mark && account.syncToken !== null && mark.token === account.syncToken) {
    sinceToken = await client.changesSince(account.book, account.syncToken);
    if (isQuiet(mark, account.syncToken, sinceToken, version)) {
      const token = sinceToken!.token;
      if (token !== account.syncToken || account.skipped.length > 0) await store.setPassState(userId, token, []);
      store.setQuietMark(userId, { token, contacts: version });
      return { ...NOTHING, skipped: [] };
    }
  }
  store.setQuietMark(userId, null);
  const links = await store.links(userId);
  const remote = await remoteChanges(client, account, links, sinceToken);
  const { contacts } = await side.readLocal(userId);
  let plan = planPass({
    userId,
    book: account.book,
    version: account.version,
    links,
    contacts,
    changed: remote.changed,
    deleted: remote.deleted,
    now: now(),
    newId,
    label: deps.label,
  });
  let declined = 0;
  if (deletionsIn(plan) > 0 && mustAsk(plan, links.length) && !(await deps.confirmDeletes(deletionsIn(plan)))) {
    declined = deletionsIn(plan);
    plan = withoutDeletions(plan);
  }

  // Here first: contacts, then the links that go with them.
  await side.createContacts(
    userId,
    plan.creates.map((c) => c.contact),
  );
  for (const u of plan.updates) await side.writeContact(userId, u.id, u.patch);
  await side.deleteContacts(userId, plan.localDeletes);
  await store.dropLinks(userId, plan.unlinks);
  await store.saveLinks(userId, [...plan.relinks, ...plan.creates.map((c) => c.link)]);

  // Then there, one card at a time, each link saved as its card is written.
  const outcome: PassOutcome = {
    pulled: plan.creates.length + plan.updates.length,
    pushed: 0,
    deletedHere: plan.localDeletes.length,
    deletedThere: 0,
    conflicts: plan.conflicts,
    skipped: plan.skipped,
    declined,
  };
  const byId = new Map(contacts.map((c) => [c.id, c]));
  let asPlanned = 0;
  let mergedHere = false;
  for (const link of plan.remoteDeletes) {
    try {
      await client.remove(link.href, link.etag);
    } catch (e) {
      // Changed there since: the next pass reads the change and brings the contact back.
      if (e instanceof DavError && e.fault === "changed") continue;
      throw e;
    }
    await store.dropLinks(userId, [link.contactId]);
    outcome.deletedThere++;
    asPlanned++;
  }
  for (const push of plan.pushes) {
    const written = await pushCard(deps, account, push, byId.get(push.contactId), now());
    if (written !== "left") outcome.pushed++;
    if (written === "written") asPlanned++;
    if (written === "merged") mergedHere = true;
  }
  if (declined === 0) await store.setPassState(userId, remote.token, plan.skipped);
  else await store.setPassState(userId, account.syncToken, plan.skipped);
  const wroteHere = mergedHere || plan.creates.length + plan.updates.length + plan.localDeletes.length > 0;
  const planned = plan.remoteDeletes.length + plan.pushes.length;
  store.setQuietMark(
    userId,
    markAfter({ wroteHere, declined, planned, done: asPlanned, token: declined === 0 ? remote.token : null }, version),
  );
  return outcome;
}

/**
 * Writes one card and its link; a card changed there meanwhile (412) is read again and merged once.
 * "written" as planned, "merged" after that second read, "left" for the next pass.
 */
async function pushCard(
  deps: PassDeps,
  account: CardDavAccount,
  push: Push,
  contact: Contact | undefined,
  now: Date,
): Promise<"written" | "merged" | "left"> {
  const { client, links, userId } = deps;
  const save = async (href: string, etag: string | null, card: string) => {
    if (etag === null) {
      // The server changed the card as it stored it: read what it keeps.
      const [stored] = await client.cards(account.book, [href]);
      if (!stored) return;
      [etag, card] = [stored.etag, stored.text];
    }
    await links.saveLinks(userId, [{ contactId: push.contactId, href, etag, card }]);
  };
  try {
    await save(push.href, await client.put(push.href, push.card, push.etag), push.card);
    return "written";
  } catch (e) {
    if (!(e instanceof DavError && e.fault === "changed")) throw e;
  }
  const [card] = await client.cards(account.book, [push.href]);
  const remote = card && readCard(card.text);
  if (!card || !remote) return "left";
  if (sameFields(remote, push.fields)) {
    await save(card.url, card.etag, card.text);
    return "left";
  }
  const merged = mergeFields(push.base, push.fields, remote, true, deps.label);
  if (contact) {
    const patch = patchTo({ ...contact, ...push.fields }, merged.fields);
    if (Object.keys(patch).length > 0) await deps.contacts.writeContact(userId, contact.id, patch);
  }
  const text = rewriteCard(card.text, remote, merged.fields, now);
  try {
    await save(card.url, await client.put(card.url, text, card.etag), text);
    return "merged";
  } catch (e) {
    if (e instanceof DavError && e.fault === "changed") return "left";
    throw e;
  }
}
