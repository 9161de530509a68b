/*
 * Turns a requested URL into an asset table key and answers with the bytes stored there.
 * serve_asset takes the first candidate that exists, ending with the root page. An unknown path
 * therefore gets the root page, and the 500 answer appears only when that is missing too.
 */
#include "asset_request.h"

#include <algorithm>

#include "../result.h"
#include "../text.h"
#include "mime.h"

namespace kithra {

namespace {

std::string key_of(std::string_view path) {
  std::string key = "/";
  key.append(path);
  std::replace(key.begin(), key.end(), '\\', '/');
  return key;
}

}  // namespace

std::string asset_request_path(std::string_view url) {
  if (auto scheme = url.find("://"); scheme != std::string_view::npos) {
    auto slash = url.find('/', scheme + 3);
    url = slash == std::string_view::npos ? std::string_view{} : url.substr(slash);
  }
  // Cut before decoding, so an encoded "%3F" stays part of the path.
  url = url.substr(0, url.find_first_of("?#"));
  if (!url.empty() && url.back() == '/') url.remove_suffix(1);
  std::string path = percent_decode_utf8(url);
  path.erase(0, path.find_first_not_of('/'));
  // Checked after the slashes go: "//" (or "/%2F") names no file either.
  if (path.empty()) return "index.html";
  return path;
}

AssetResponse serve_asset(const AssetTable& table, std::string_view url) {
  const std::string path = asset_request_path(url);
  // For "/docs/?v=2" the path is "docs", which tries "/docs", "/docs.html", "/docs/index.html" and
  // "/index.html".
  const std::string candidates[] = {key_of(path), key_of(path + ".html"), key_of(path + "/index.html"), "/index.html"};
  for (const auto& key : candidates) {
    auto bytes = table.get(key);
    if (!bytes) continue;
    AssetResponse response;
    response.mime = std::string(mime_type(path, *bytes));
    response.body = ends_with(key, ".html") ? to_valid_utf8(*bytes) : std::move(*bytes);
    response.key = key;
    return response;
  }
  return {500, "text/plain", format_text("asset not found: {}", {path}), {}};
}

}  // namespace kithra
