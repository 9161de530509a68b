// The XML of WebDAV: request bodies written as text, multistatus answers read with a
// namespace-aware parser. Servers pick their own prefixes ("d:", "D:", none), so elements are
// found by namespace and local name, never by prefix.
import { DOMParser, type Element } from "@xmldom/xmldom";

export const DAV = "DAV:";
export const CARDDAV = "urn:ietf:params:xml:ns:carddav";

/** Text for an XML element's content or an attribute. */
export function xmlText(value: string): string {
  return value.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
}

const HEAD = '<?xml version="1.0" encoding="utf-8"?>';

export function propfindBody(props: string[]): string {
  return `${HEAD}<d:propfind xmlns:d="DAV:" xmlns:c="${CARDDAV}"><d:prop>${props.map((p) => `<${p}/>`).join("")}</d:prop></d:propfind>`;
}

export function syncCollectionBody(token: string): string {
  return (
    `${HEAD}<d:sync-collection xmlns:d="DAV:"><d:sync-token>${xmlText(token)}</d:sync-token>` +
    `<d:sync-level>1</d:sync-level><d:prop><d:getetag/></d:prop></d:sync-collection>`
  );
}

export function multigetBody(hrefs: readonly string[]): string {
  return (
    `${HEAD}<c:addressbook-multiget xmlns:d="DAV:" xmlns:c="${CARDDAV}"><d:prop><d:getetag/><c:address-data/></d:prop>` +
    hrefs.map((h) => `<d:href>${xmlText(h)}</d:href>`).join("") +
    `</c:addressbook-multiget>`
  );
}

/** One resource of a multistatus answer. */
export interface DavResource {
  href: string;
  /** The status of the resource as a whole (sync-collection's 404 for a deleted card), else null. */
  status: number | null;
  /** The properties the server found (2xx propstat), by "namespace local-name". */
  props: Map<string, Element>;
}

export interface Multistatus {
  resources: DavResource[];
  /** A sync-collection answer's new token, else null. */
  syncToken: string | null;
}

export const key = (ns: string, local: string) => `${ns} ${local}`;

const statusCode = (text: string | null | undefined): number | null => {
  const m = /^\s*HTTP\/\d(?:\.\d)?\s+(\d{3})/i.exec(text ?? "");
  return m ? Number(m[1]) : null;
};

/** Child elements of `parent` with the given namespace and local name (direct children only). */
export function children(parent: Element, ns: string, local: string): Element[] {
  const out: Element[] = [];
  for (let n = parent.firstChild; n; n = n.nextSibling) {
    if (n.nodeType === 1 && (n as Element).namespaceURI === ns && (n as Element).localName === local)
      out.push(n as Element);
  }
  return out;
}

export function elements(parent: Element): Element[] {
  const out: Element[] = [];
  for (let n = parent.firstChild; n; n = n.nextSibling) if (n.nodeType === 1) out.push(n as Element);
  return out;
}

export const textOf = (e: Element | undefined): string => (e?.textContent ?? "").trim();

/** A multistatus body, or null when the body is no multistatus (the server is no WebDAV server, or not here). */
export function readMultistatus(body: string): Multistatus | null {
  let root: Element | null;
  try {
    const doc = new DOMParser({ onError: () => undefined }).parseFromString(body, "text/xml");
    root = doc.documentElement;
  } catch {
    return null;
  }
  if (!root || root.namespaceURI !== DAV || root.localName !== "multistatus") return null;
  const resources: DavResource[] = [];
  for (const response of children(root, DAV, "response")) {
    const href = textOf(children(response, DAV, "href")[0]);
    if (!href) continue;
    const props = new Map<string, Element>();
    for (const propstat of children(response, DAV, "propstat")) {
      const status = statusCode(textOf(children(propstat, DAV, "status")[0]));
      if (status !== null && (status < 200 || status > 299)) continue;
      for (const prop of children(propstat, DAV, "prop"))
        for (const p of elements(prop)) props.set(key(p.namespaceURI ?? "", p.localName ?? ""), p);
    }
    resources.push({ href, status: statusCode(textOf(children(response, DAV, "status")[0])), props });
  }
  const token = children(root, DAV, "sync-token")[0];
  return { resources, syncToken: token ? textOf(token) : null };
}

/** The href inside a property such as current-user-principal or addressbook-home-set. */
export const hrefIn = (prop: Element | undefined): string | null =>
  prop ? textOf(children(prop, DAV, "href")[0]) || null : null;
