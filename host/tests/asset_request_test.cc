/*
 * Checks how a request URL becomes a path, which table entry answers it, and which MIME type it
 * gets. `site` compresses a small set of files into a fixture, and the tests pass its table to
 * `serve_asset`; path parsing and MIME detection are also tested directly, without a table. Most
 * tests loop over a list of cases, so a new rule usually needs just one more row.
 */
#include <gtest/gtest.h>

#include "asset_table_fixture.h"
#include "core/assets/asset_request.h"
#include "core/assets/mime.h"

namespace kithra {
namespace {

const std::string kIndex = "<!DOCTYPE html><html><head></head><body>entry</body></html>";
// The length is given because the data starts with a zero byte; without it the string would end
// there and be empty.
const std::string kIco = std::string("\x00\x00\x01\x00\x01\x00", 6) + "icon";
// The literal is split because `f` is a hex digit: joined up, the escape before it would swallow
// the first letter of "font". The length of 10 is 4 letters, 2 bytes and 4 letters.
const std::string kWoff2 = std::string(
    "wOF2\x00\x01"
    "font",
    10);

testing::AssetFixture site() {
  testing::AssetFixture f({
      {"/index.html", kIndex},
      {"/favicon.ico", kIco},
      {"/assets/app.js", "console.log('app')"},
      {"/assets/theme.css", "body{}"},
      {"/assets/inter.woff2", kWoff2},
      {"/assets/logo.svg", "<svg xmlns='http://www.w3.org/2000/svg'></svg>"},
      {"/data/page.txt", "payload"},
      {"/404.html", "<html><body>not here</body></html>"},
      {"/docs/index.html", "<html><body>docs</body></html>"},
      {"/sub/dir/file.json", "{}"},
      {"/broken.html", "<p>bad \xff byte</p>"},
  });
  f.add_raw("/corrupt.js", "not brotli at all");
  return f;
}

TEST(AssetRequest, MapsPathsToFilesWithTheirTypes) {
  // The table is built from pointers into the fixture's strings, so the fixture needs a name and
  // must outlive the table.
  const auto fixture = site();
  const auto table = fixture.table();
  // `key` is the entry expected to answer, which need not match the URL: /404 has no entry of its
  // own and gets /404.html, and /docs gets /docs/index.html. The status is 200 even when the entry
  // page stands in for a missing file.
  struct Case {
    const char* url;
    const char* key;
    const char* mime;
  } cases[] = {
      {"kithra://localhost", "/index.html", "text/html"},
      {"kithra://localhost/", "/index.html", "text/html"},
      {"", "/index.html", "text/html"},
      {"/index.html?lang=en#top", "/index.html", "text/html"},
      {"/favicon.ico?favicon.2vob68tjqpejf.ico", "/favicon.ico", "image/vnd.microsoft.icon"},
      {"/assets/app.js/", "/assets/app.js", "text/javascript"},
      {"/assets/theme.css", "/assets/theme.css", "text/css"},
      {"/assets/inter.woff2", "/assets/inter.woff2", "application/font-woff"},
      {"/assets/logo.svg", "/assets/logo.svg", "image/svg+xml"},
      {"/data/page.txt", "/data/page.txt", "text/plain"},
      {"/index%2Ehtml", "/index.html", "text/html"},
      {"/404", "/404.html", "text/html"},
      {"/docs", "/docs/index.html", "text/html"},
      {"/sub\\dir\\file.json", "/sub/dir/file.json", "application/json"},
      // No file, no .html sibling, no index below: the entry page, as HTML.
      {"/people/42", "/index.html", "text/html"},
      {"/missing.js", "/index.html", "text/html"},
      {"/INDEX.HTML", "/index.html", "text/html"},
      // Data that does not decompress counts as missing.
      {"/corrupt.js", "/index.html", "text/html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto r = serve_asset(table, c.url);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.key, c.key);
    EXPECT_EQ(r.mime, c.mime);
  }
  EXPECT_EQ(serve_asset(table, "/").body, kIndex);
  // The icon contains zero bytes, so this also shows that a binary body comes back at full length.
  EXPECT_EQ(serve_asset(table, "/favicon.ico").body, kIco);
}

TEST(AssetRequest, HtmlIsServedAsValidUtf8) {
  const auto fixture = site();
  // The byte FF cannot occur in UTF-8, so it is replaced by U+FFFD, which takes the three bytes EF
  // BF BD.
  EXPECT_EQ(serve_asset(fixture.table(), "/broken.html").body, "<p>bad \xEF\xBF\xBD byte</p>");
}

TEST(AssetRequest, MissingEntryPageIsAnError) {
  testing::AssetFixture fixture(std::map<std::string, std::string>{{"/assets/app.js", "x"}});
  // The entry page is the last fallback, so without it the answer is an error. The message shows
  // the path as it was looked up: no leading slash, %20 decoded to a space, the query gone.
  auto r = serve_asset(fixture.table(), "/some/where%20else?x=1");
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.mime, "text/plain");
  EXPECT_EQ(r.body, "asset not found: some/where else");
  EXPECT_EQ(serve_asset(fixture.table(), "/").body, "asset not found: index.html");
  EXPECT_EQ(serve_asset(fixture.table(), "//").body, "asset not found: index.html");
}

TEST(AssetRequest, RequestPath) {
  // Escapes are decoded before outer slashes are dropped: /%2F becomes //, then nothing, and an
  // empty path means index.html. A percent sign without two hex digits stays as it is, and a
  // question mark after # belongs to the fragment.
  struct Case {
    const char* url;
    const char* path;
  } cases[] = {
      {"", "index.html"},
      {"/", "index.html"},
      {"kithra://localhost/a/b/?q#f", "a/b"},
      {"/a#frag?not-query", "a"},
      {"/%E4%BA%BA", "\xE4\xBA\xBA"},
      {"/%FF", "\xEF\xBF\xBD"},
      {"/100%", "100%"},
      {"//", "index.html"},
      {"kithra://localhost//", "index.html"},
      {"/%2F", "index.html"},
      {"//assets/app.js", "assets/app.js"},
  };
  for (const auto& c : cases) EXPECT_EQ(asset_request_path(c.url), c.path) << c.url;
}

TEST(Mime, SignatureThenExtension) {
  // Content outranks the extension: page.txt holding a doctype or <p> is HTML, while <pre> is not
  // recognised and falls back to .txt. An unknown or absent extension gives text/html.
  struct Case {
    const char* path;
    std::string bytes;
    const char* mime;
  } cases[] = {
      {"font.woff", "wOFFxxxx", "application/font-woff"},
      {"font.woff2", "wOF2xxxx", "application/font-woff"},
      {"a.png", "\x89PNG\r\n\x1a\nxxxx", "image/png"},
      {"page.txt", "  <!DOCTYPE html><html>", "text/html"},
      {"page.txt", "<p>hello</p>", "text/html"},
      {"page.txt", "<pre>hello</pre>", "text/plain"},
      {"x.svg", "<!-- comment --><svg/>", "image/svg+xml"},
      {"a.bin", "\x01\x02", "application/octet-stream"},
      {"a.less", "a{}", "text/css"},
      {"a.csv", "1,2", "text/csv"},
      {"a.mjs", "x", "text/javascript"},
      {"a.jsonld", "{}", "application/ld+json"},
      {"a.rtf", "x", "application/rtf"},
      {"a.mp4", "x", "video/mp4"},
      {"a.unknown", "x", "text/html"},
      {"no-extension", "x", "text/html"},
  };
  for (const auto& c : cases) EXPECT_EQ(mime_type(c.path, c.bytes), c.mime) << c.path;
}

}  // namespace
}  // namespace kithra
