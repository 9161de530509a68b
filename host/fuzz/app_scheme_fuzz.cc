// The app scheme's request mapping: any URL the web view may hand over (paths, queries,
// fragments, percent-encoding, backslashes) is mapped to a file of a small asset table.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "core/assets/asset_request.h"
#include "core/text.h"
#include "tests/asset_table_fixture.h"

namespace {

using kithra::fuzz::require;

// The files of the unit tests' site: an entry page, a page below a folder, assets of each type,
// an HTML file with a broken byte, and data that does not decompress.
kithra::testing::AssetFixture site() {
  kithra::testing::AssetFixture fixture({
      {"/index.html", "<!DOCTYPE html><html><head></head><body>entry</body></html>"},
      {"/favicon.ico", std::string("\x00\x00\x01\x00\x01\x00icon", 10)},
      {"/assets/app.js", "console.log('app')"},
      {"/assets/theme.css", "body{}"},
      {"/assets/inter.woff2", std::string("wOF2\x00\x01", 6) + "font"},
      {"/data/page.txt", "payload"},
      {"/404.html", "<html><body>not here</body></html>"},
      {"/docs/index.html", "<html><body>docs</body></html>"},
      {"/sub/dir/file.json", "{}"},
      {"/broken.html", "<p>bad \xff byte</p>"},
  });
  fixture.add_raw("/corrupt.js", "not brotli at all");
  return fixture;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const auto fixture = site();
  static const kithra::AssetTable table = fixture.table();
  const std::string_view url(reinterpret_cast<const char*>(data), size);

  const std::string path = kithra::asset_request_path(url);
  require(!path.empty() && path.front() != '/', "a request path is never empty and never starts with /");
  require(kithra::is_valid_utf8(path), "a request path is valid UTF-8");

  const auto answer = kithra::serve_asset(table, url);
  // The entry page is in the table, so every URL finds a file.
  require(answer.status == 200, "every URL is answered while the entry page exists");
  require(!answer.key.empty() && answer.key.front() == '/', "the answering key is a table key");
  require(!answer.mime.empty(), "every answer has a type");
  if (kithra::ends_with(answer.key, ".html")) require(kithra::is_valid_utf8(answer.body), "HTML goes out as UTF-8");
  return 0;
}
