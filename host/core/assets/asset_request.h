#pragma once
// Answers the app scheme's requests from the asset table.
#include <string>
#include <string_view>

#include "asset_table.h"

namespace kithra {

struct AssetResponse {
  int status = 200;
  std::string mime;
  std::string body;
  std::string key;  // the table key that answered, empty on failure
};

// The lookup path of a request URL: no scheme, origin, query or fragment, one trailing "/"
// removed, percent-decoded, "index.html" when empty, no leading "/".
std::string asset_request_path(std::string_view url);

// The file for a URL, with its fallbacks: the path, path + ".html", path + "/index.html",
// then "index.html". Status 500 with "asset not found: {path}" when even that is missing.
AssetResponse serve_asset(const AssetTable& table, std::string_view url);

}  // namespace kithra
