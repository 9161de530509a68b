import { describe, expect, test } from "vitest";

import { DavError } from "./davError";
import { failureOf, isLoopback, serverUrl } from "./davTransport";
import { CARDDAV, DAV, hrefIn, key, multigetBody, readMultistatus, syncCollectionBody } from "./davXml";

describe("the server address", () => {
  test.each([
    ["dav.example.com", "https://dav.example.com/"],
    ["https://dav.example.com/remote.php/dav", "https://dav.example.com/remote.php/dav/"],
    ["  http://127.0.0.1:5232  ", "http://127.0.0.1:5232/"],
    ["http://localhost:8080/dav/", "http://localhost:8080/dav/"],
    ["http://[::1]:5232", "http://[::1]:5232/"],
    ["https://dav.example.com/#frag", "https://dav.example.com/"],
  ])("%s is read as %s", (typed, url) => expect(serverUrl(typed).href).toBe(url));

  test.each([
    ["http://dav.example.com", "insecure"],
    ["http://192.168.1.2:5232", "insecure"],
    ["http://127.example.com", "insecure"],
    ["ftp://dav.example.com", "address"],
    ["https://", "address"],
  ])("%s is refused: %s", (typed, fault) => {
    expect(() => serverUrl(typed)).toThrow(expect.objectContaining({ fault }));
  });

  test.each([
    ["localhost", true],
    ["LOCALHOST", true],
    ["kithra.localhost", true],
    ["127.0.0.1", true],
    ["127.1.2.3", true],
    ["[::1]", true],
    ["::1", true],
    ["10.0.0.1", false],
    ["localhost.example.com", false],
    ["127.0.0.1.nip.io", false],
  ])("%s is this machine: %s", (host, loopback) => expect(isLoopback(host)).toBe(loopback));
});

describe("why a request got no answer", () => {
  const thrown = (code: string, message = "") =>
    Object.assign(new TypeError("fetch failed"), { cause: { code, message } });
  test.each([
    [thrown("ENOTFOUND"), "notfound"],
    [thrown("ECONNREFUSED"), "notfound"],
    [thrown("DEPTH_ZERO_SELF_SIGNED_CERT"), "certificate"],
    [thrown("UNABLE_TO_VERIFY_LEAF_SIGNATURE"), "certificate"],
    [thrown("CERT_HAS_EXPIRED"), "certificate"],
    [thrown("ERR_TLS_CERT_ALTNAME_INVALID"), "certificate"],
    [thrown("", "self-signed certificate in certificate chain"), "certificate"],
    [thrown("ECONNRESET"), "network"],
    [new TypeError("Load failed"), "network"],
  ])("%#: %s", (error, fault) => {
    const e = failureOf(error);
    expect(e).toBeInstanceOf(DavError);
    expect(e.fault).toBe(fault);
  });
});

describe("multistatus answers", () => {
  // Three servers' ways of writing the same answer: prefixes of their own, a default namespace,
  // a property not found beside those found.
  const answers = [
    `<?xml version="1.0"?><d:multistatus xmlns:d="DAV:" xmlns:card="${CARDDAV}"><d:response><d:href>/u/book/</d:href>` +
      `<d:propstat><d:prop><d:resourcetype><d:collection/><card:addressbook/></d:resourcetype><d:displayname>Work &amp; home</d:displayname></d:prop>` +
      `<d:status>HTTP/1.1 200 OK</d:status></d:propstat><d:propstat><d:prop><d:sync-token/></d:prop><d:status>HTTP/1.1 404 Not Found</d:status></d:propstat></d:response></d:multistatus>`,
    `<multistatus xmlns="DAV:"><response><href>/u/book/</href><propstat><prop><resourcetype><collection/><C:addressbook xmlns:C="${CARDDAV}"/></resourcetype>` +
      `<displayname>Work &amp; home</displayname></prop><status>HTTP/1.1 200 OK</status></propstat></response></multistatus>`,
    `<D:multistatus xmlns:D="DAV:"><D:response><D:href>/u/book/</D:href><D:propstat><D:prop><D:displayname>Work &amp; home</D:displayname>` +
      `<D:resourcetype><D:collection/><addressbook xmlns="${CARDDAV}"/></D:resourcetype></D:prop><D:status>HTTP/1.0 200 OK</D:status></D:propstat></D:response></D:multistatus>`,
  ];
  test.each(answers.map((a, i) => [i, a]))("prefixes are the server's own: %i", (_, body) => {
    const ms = readMultistatus(body)!;
    expect(ms.resources).toHaveLength(1);
    const [r] = ms.resources;
    expect(r!.href).toBe("/u/book/");
    expect(r!.props.get(key(DAV, "displayname"))?.textContent).toBe("Work & home");
    expect(r!.props.has(key(DAV, "resourcetype"))).toBe(true);
    expect(r!.props.has(key(DAV, "sync-token"))).toBe(false);
  });

  test("a sync answer: changed cards, a deleted one, the new token", () => {
    const ms = readMultistatus(
      `<d:multistatus xmlns:d="DAV:"><d:response><d:href>/u/book/a.vcf</d:href><d:propstat><d:prop><d:getetag>"1"</d:getetag></d:prop>` +
        `<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response><d:response><d:href>/u/book/b.vcf</d:href><d:status>HTTP/1.1 404 Not Found</d:status></d:response>` +
        `<d:sync-token>http://example.com/sync/2</d:sync-token></d:multistatus>`,
    )!;
    expect(ms.syncToken).toBe("http://example.com/sync/2");
    expect(ms.resources.map((r) => [r.href, r.status, r.props.get(key(DAV, "getetag"))?.textContent ?? null])).toEqual([
      ["/u/book/a.vcf", null, '"1"'],
      ["/u/book/b.vcf", 404, null],
    ]);
  });

  test("a principal's href is read from inside its property", () => {
    const ms = readMultistatus(
      `<multistatus xmlns="DAV:"><response><href>/</href><propstat><prop><current-user-principal><href>/principals/ana/</href></current-user-principal></prop><status>HTTP/1.1 200 OK</status></propstat></response></multistatus>`,
    )!;
    expect(hrefIn(ms.resources[0]!.props.get(key(DAV, "current-user-principal")))).toBe("/principals/ana/");
  });

  test.each([
    ["<html><body>Welcome</body></html>"],
    ["not xml at all <"],
    [""],
    ['<x:multistatus xmlns:x="urn:other"/>'],
  ])("what is no multistatus is null: %s", (body) => expect(readMultistatus(body)).toBeNull());

  test("request bodies escape what they carry", () => {
    expect(syncCollectionBody('a<b&"c')).toContain("<d:sync-token>a&lt;b&amp;&quot;c</d:sync-token>");
    expect(multigetBody(["/u/b/x&y.vcf"])).toContain("<d:href>/u/b/x&amp;y.vcf</d:href>");
  });
});
