// Which file of a built interface answers a request path, and as what type: the pure part of the
// small static server beside it.
import { extname, resolve, sep } from "node:path";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".json": "application/json",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".ico": "image/x-icon",
  ".woff2": "font/woff2",
  ".woff": "font/woff",
  ".txt": "text/plain; charset=utf-8",
};

/** The content type of a file by its name; unknown kinds go as bytes. */
export function contentType(file) {
  return TYPES[extname(file).toLowerCase()] ?? "application/octet-stream";
}

/**
 * The file under `root` that a request target names, or an error: `{ file }` or `{ error }`.
 * "/" and folder paths name their index.html; nothing outside `root` is ever named, however the
 * path is encoded.
 */
export function fileFor(root, target) {
  const base = resolve(root);
  let path;
  try {
    path = decodeURIComponent(new URL(target, "http://localhost").pathname);
  } catch {
    return { error: "bad path" };
  }
  if (path.includes("\0") || path.includes("\\")) return { error: "bad path" };
  if (path.endsWith("/")) path += "index.html";
  const file = resolve(base, `.${path}`);
  if (!file.startsWith(base + sep)) return { error: "outside the served folder" };
  return { file };
}
