import { expect, test } from "vitest";

import { contentType, fileFor } from "./staticFiles.mjs";

const ROOT = "/srv/web";

test.each([
  ["/", { file: "/srv/web/index.html" }],
  ["/index.html?x=1#y", { file: "/srv/web/index.html" }],
  ["/assets/index-abc.js", { file: "/srv/web/assets/index-abc.js" }],
  ["/assets/", { file: "/srv/web/assets/index.html" }],
  ["/a%20b.txt", { file: "/srv/web/a b.txt" }],
  // However it is spelled, a way out of the folder names nothing.
  ["/../etc/passwd", { file: "/srv/web/etc/passwd" }],
  ["/assets/%2e%2e/%2e%2e/etc/passwd", { file: "/srv/web/etc/passwd" }],
  ["/..%2fetc%2fpasswd", { error: "outside the served folder" }],
  ["/assets/..%2f..%2f..%2fetc", { error: "outside the served folder" }],
  ["/%2e%2e%2f%2e%2e%2fetc", { error: "outside the served folder" }],
  ["/a%5c..%5c..%5cetc", { error: "bad path" }],
  ["/a%00.js", { error: "bad path" }],
  ["/%E0%A4%A", { error: "bad path" }],
])("%s", (target, expected) => {
  expect(fileFor(ROOT, target)).toEqual(expected);
});

test.each([
  ["index.html", "text/html; charset=utf-8"],
  ["a.JS", "text/javascript; charset=utf-8"],
  ["f.woff2", "font/woff2"],
  ["blob", "application/octet-stream"],
])("%s is served as %s", (file, type) => {
  expect(contentType(file)).toBe(type);
});
