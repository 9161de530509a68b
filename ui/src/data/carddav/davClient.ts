// A CardDAV client: finds the user's address books, reads what changed in one, and writes and
// deletes single cards guarded by their ETags. Every request goes through a transport, so this
// module holds the protocol and nothing of the network.
import { DavError } from "./davError";
import { serverUrl, type DavRequest, type DavResponse, type DavTransport } from "./davTransport";
import {
  CARDDAV,
  DAV,
  children,
  hrefIn,
  key,
  multigetBody,
  propfindBody,
  readMultistatus,
  syncCollectionBody,
  textOf,
  type Multistatus,
} from "./davXml";

export type CardVersion = "3.0" | "4.0";

export interface AddressBook {
  url: string;
  name: string;
  /** Whether the book offers sync-collection (it names a sync token). */
  syncs: boolean;
  /** The vCard version new cards are written in. */
  version: CardVersion;
}

export interface RemoteCard {
  url: string;
  etag: string;
  text: string;
}

/** What changed in a book since a sync token: cards changed or added (url → etag), cards deleted. */
export interface BookChanges {
  changed: Map<string, string>;
  deleted: string[];
  token: string;
}

const MULTIGET_BATCH = 200;

/** "user:password" as Basic credentials, in UTF-8. */
function basic(user: string, password: string): string {
  const bytes = new TextEncoder().encode(`${user}:${password}`);
  let bin = "";
  for (const b of bytes) bin += String.fromCharCode(b);
  return `Basic ${btoa(bin)}`;
}

const REDIRECT = new Set([301, 302, 307, 308]);

const ok = (status: number) => status >= 200 && status < 300;

export class CardDavClient {
  private readonly auth: string;

  constructor(
    private readonly transport: DavTransport,
    user: string,
    password: string,
  ) {
    this.auth = basic(user, password);
  }

  private async send(
    request: Omit<DavRequest, "headers"> & { headers?: Record<string, string> },
  ): Promise<DavResponse> {
    const headers: Record<string, string> = { Authorization: this.auth, ...request.headers };
    if (request.body !== undefined && !headers["Content-Type"])
      headers["Content-Type"] = 'application/xml; charset="utf-8"';
    let res = await this.transport({ ...request, headers });
    // Redirects the transport left to us (the host's relay does): within the server, a few hops.
    for (let hop = 0; hop < 5 && REDIRECT.has(res.status) && res.header("Location"); hop++)
      res = await this.transport({ ...request, headers, url: new URL(res.header("Location")!, res.url).href });
    if (res.status === 401) throw new DavError("auth", 401);
    return res;
  }

  /** A multistatus answer, or null when the server answered with anything else. */
  private async multistatus(request: Omit<DavRequest, "headers"> & { headers?: Record<string, string> }) {
    const res = await this.send(request);
    if (res.status !== 207) return { res, ms: null as Multistatus | null };
    return { res, ms: readMultistatus(res.body) };
  }

  private propfind(url: string, depth: "0" | "1", props: string[]) {
    return this.multistatus({ method: "PROPFIND", url, headers: { Depth: depth }, body: propfindBody(props) });
  }

  /**
   * The address books of the account at the address the user typed: the address itself when it
   * is one, else through the principal and its address book home, found at the address or at
   * /.well-known/carddav.
   */
  async discover(typed: string): Promise<AddressBook[]> {
    const start = serverUrl(typed);
    const candidates = [start.href, new URL("/.well-known/carddav", start).href];
    if (start.pathname !== "/") candidates.push(new URL("/", start).href);
    for (const url of candidates) {
      const { res, ms } = await this.propfind(url, "0", [
        "d:current-user-principal",
        "d:resourcetype",
        "c:addressbook-home-set",
      ]);
      const self = ms?.resources[0];
      if (!self) continue;
      const base = res.url;
      if (isAddressBook(self.props)) return this.booksAt(new URL(self.href, base).href, "0");
      const home = hrefIn(self.props.get(key(CARDDAV, "addressbook-home-set")));
      if (home) return this.booksAt(new URL(home, base).href, "1");
      const principal = hrefIn(self.props.get(key(DAV, "current-user-principal")));
      if (!principal) continue;
      const principalUrl = new URL(principal, base).href;
      const found = await this.propfind(principalUrl, "0", ["c:addressbook-home-set"]);
      const homeHref = hrefIn(found.ms?.resources[0]?.props.get(key(CARDDAV, "addressbook-home-set")));
      if (homeHref) return this.booksAt(new URL(homeHref, found.res.url).href, "1");
    }
    throw new DavError("notcarddav");
  }

  private async booksAt(url: string, depth: "0" | "1"): Promise<AddressBook[]> {
    const { res, ms } = await this.propfind(url, depth, [
      "d:resourcetype",
      "d:displayname",
      "d:sync-token",
      "c:supported-address-data",
    ]);
    const books: AddressBook[] = [];
    for (const r of ms?.resources ?? []) {
      if (!isAddressBook(r.props)) continue;
      const bookUrl = new URL(r.href, res.url).href;
      books.push({
        url: bookUrl.endsWith("/") ? bookUrl : bookUrl + "/",
        name: textOf(r.props.get(key(DAV, "displayname"))) || decodeURIComponent(new URL(bookUrl).pathname),
        syncs: r.props.has(key(DAV, "sync-token")),
        version: versionOf(r.props.get(key(CARDDAV, "supported-address-data"))),
      });
    }
    if (books.length === 0) throw new DavError("notcarddav");
    return books;
  }

  /**
   * What changed in the book since `token` ("" for everything), by sync-collection; null when the
   * server offers no such report or no longer knows the token, so the caller compares ETags instead.
   */
  async changesSince(book: string, token: string): Promise<BookChanges | null> {
    const changed = new Map<string, string>();
    const deleted: string[] = [];
    let current = token;
    // A server may answer in parts (507 on the book itself): ask again from the token it gave.
    for (let round = 0; round < 1000; round++) {
      const { res, ms } = await this.multistatus({
        method: "REPORT",
        url: book,
        headers: { Depth: "0" },
        body: syncCollectionBody(current),
      });
      if (!ms || ms.syncToken === null) {
        if (res.status >= 500) throw new DavError("server", res.status);
        return null;
      }
      let truncated = false;
      for (const r of ms.resources) {
        const url = new URL(r.href, res.url).href;
        if (sameCollection(url, book)) {
          truncated ||= r.status === 507;
          continue;
        }
        const etag = textOf(r.props.get(key(DAV, "getetag")));
        if (r.status === 404 || (!etag && r.status !== null && !ok(r.status))) {
          changed.delete(url);
          deleted.push(url);
        } else if (etag) changed.set(url, etag);
      }
      current = ms.syncToken;
      if (!truncated) return { changed, deleted, token: current };
    }
    throw new DavError("server");
  }

  /** Every card of the book with its ETag (url → etag). */
  async etags(book: string): Promise<Map<string, string>> {
    const { res, ms } = await this.propfind(book, "1", ["d:getetag", "d:resourcetype"]);
    if (!ms) throw new DavError(res.status === 404 ? "notcarddav" : "server", res.status);
    const out = new Map<string, string>();
    for (const r of ms.resources) {
      const url = new URL(r.href, res.url).href;
      const etag = textOf(r.props.get(key(DAV, "getetag")));
      if (!sameCollection(url, book) && etag) out.set(url, etag);
    }
    return out;
  }

  /** The cards at `urls` with their ETags; cards gone meanwhile are left out. */
  async cards(book: string, urls: readonly string[]): Promise<RemoteCard[]> {
    const out: RemoteCard[] = [];
    for (let i = 0; i < urls.length; i += MULTIGET_BATCH) {
      const hrefs = urls.slice(i, i + MULTIGET_BATCH).map((u) => new URL(u).pathname);
      const { res, ms } = await this.multistatus({
        method: "REPORT",
        url: book,
        headers: { Depth: "1" },
        body: multigetBody(hrefs),
      });
      if (!ms) throw new DavError("server", res.status);
      for (const r of ms.resources) {
        const data = r.props.get(key(CARDDAV, "address-data"));
        const etag = textOf(r.props.get(key(DAV, "getetag")));
        if (data && etag) out.push({ url: new URL(r.href, res.url).href, etag, text: data.textContent ?? "" });
      }
    }
    return out;
  }

  /**
   * Writes a card: over the version with ETag `etag`, or as a new card when `etag` is null. The
   * new ETag, or null when the server did not give one (it changed the card as it stored it).
   * A 412 means the card is no longer the one read: DavError "changed".
   */
  async put(url: string, text: string, etag: string | null): Promise<string | null> {
    const res = await this.send({
      method: "PUT",
      url,
      headers: {
        "Content-Type": "text/vcard; charset=utf-8",
        ...(etag === null ? { "If-None-Match": "*" } : { "If-Match": etag }),
      },
      body: text,
    });
    if (res.status === 412) throw new DavError("changed", 412);
    if (!ok(res.status)) throw new DavError("server", res.status);
    return res.header("ETag");
  }

  /** Deletes the card if it is still the version with ETag `etag`; a card already gone is no fault. */
  async remove(url: string, etag: string): Promise<void> {
    const res = await this.send({ method: "DELETE", url, headers: { "If-Match": etag } });
    if (res.status === 412) throw new DavError("changed", 412);
    if (!ok(res.status) && res.status !== 404) throw new DavError("server", res.status);
  }
}

function isAddressBook(props: Map<string, import("@xmldom/xmldom").Element>): boolean {
  const type = props.get(key(DAV, "resourcetype"));
  return !!type && children(type, CARDDAV, "addressbook").length > 0;
}

/** 4.0 where the book lists it; a book that lists nothing takes 3.0 only. */
function versionOf(supported: import("@xmldom/xmldom").Element | undefined): CardVersion {
  if (!supported) return "3.0";
  const types = children(supported, CARDDAV, "address-data-type");
  return types.some((t) => t.getAttribute("version") === "4.0") ? "4.0" : "3.0";
}

const sameCollection = (a: string, b: string) => a.replace(/\/$/, "") === b.replace(/\/$/, "");
