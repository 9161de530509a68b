/*
 * Picks the MIME type of a served file from its content and its path. Binary signatures are tried
 * first, then common HTML openings, then the extension; a file that matches none of them is served
 * as text/html. Files ending in .svg skip the look at the content.
 */
#include "mime.h"

#include <array>
#include <utility>

#include "../text.h"

namespace kithra {

namespace {

struct Signature {
  // Signatures holding zero bytes are given an explicit length, because a string_view made from a
  // bare literal ends at the first zero.
  std::string_view magic;
  // Not zero where the mark follows other data: "WEBP" stands at byte 8, after "RIFF" and a
  // four-byte size.
  size_t offset;
  std::string_view mime;
};

// Binary formats that can turn up among the interface's files.
constexpr std::array kBinarySignatures = {
    Signature{"wOFF", 0, "application/font-woff"},
    Signature{"wOF2", 0, "application/font-woff"},
    Signature{std::string_view("\x00\x00\x01\x00", 4), 0, "image/vnd.microsoft.icon"},
    Signature{"\x89PNG\r\n\x1a\n", 0, "image/png"},
    Signature{"\xFF\xD8\xFF", 0, "image/jpeg"},
    Signature{"GIF87a", 0, "image/gif"},
    Signature{"GIF89a", 0, "image/gif"},
    Signature{"WEBP", 8, "image/webp"},
    Signature{"BM", 0, "image/bmp"},
    Signature{"%PDF-", 0, "application/pdf"},
    Signature{std::string_view("\x00"
                               "asm",
                               4),
              0, "application/wasm"},
    Signature{"OTTO", 0, "font/otf"},
    Signature{std::string_view("\x00\x01\x00\x00\x00", 5), 0, "font/ttf"},
    Signature{"ftyp", 4, "video/mp4"},
    Signature{"PK\x03\x04", 0, "application/zip"},
    Signature{"\x1F\x8B\x08", 0, "application/gzip"},
};

// Markup openings that identify an HTML document when followed by a space or ">".
constexpr std::array<std::string_view, 17> kHtmlOpenings = {
    "<!DOCTYPE HTML", "<HTML",  "<HEAD", "<SCRIPT", "<IFRAME", "<H1", "<DIV", "<FONT", "<TABLE", "<A",
    "<STYLE",         "<TITLE", "<B",    "<BODY",   "<BR",     "<P",  "<!--",
};

bool looks_like_html(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size() &&
         (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\n' || bytes[i] == '\r' || bytes[i] == '\f')) {
    ++i;
  }
  auto rest = bytes.substr(i);
  for (auto opening : kHtmlOpenings) {
    // The character after the opening decides, so "<b>" matches "<B" but "<base>" doesn't.
    // Requiring more bytes than the opening has keeps that index in range.
    if (rest.size() > opening.size() && iequals(rest.substr(0, opening.size()), opening) &&
        (rest[opening.size()] == ' ' || rest[opening.size()] == '>')) {
      return true;
    }
  }
  return false;
}

// Compared exactly, without the dot and in lower case: "css" is found, "CSS" is not.
constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kExtensions = {{
    {"bin", "application/octet-stream"},
    {"css", "text/css"},
    {"less", "text/css"},
    {"sass", "text/css"},
    {"styl", "text/css"},
    {"csv", "text/csv"},
    {"html", "text/html"},
    {"ico", "image/vnd.microsoft.icon"},
    {"js", "text/javascript"},
    {"mjs", "text/javascript"},
    {"json", "application/json"},
    {"jsonld", "application/ld+json"},
    {"mp4", "video/mp4"},
    {"rtf", "application/rtf"},
    {"svg", "image/svg+xml"},
    {"txt", "text/plain"},
}};

}  // namespace

std::string_view sniff_mime(std::string_view bytes) {
  for (const auto& sig : kBinarySignatures) {
    // The size test has to come first, since substr throws when the offset lies beyond the end, as
    // offset 8 does in a three-byte file.
    if (bytes.size() >= sig.offset + sig.magic.size() && bytes.substr(sig.offset, sig.magic.size()) == sig.magic) {
      return sig.mime;
    }
  }
  if (looks_like_html(bytes)) return "text/html";
  return {};
}

std::string_view mime_from_extension(std::string_view path) {
  auto dot = path.rfind('.');
  // Without a dot the whole path is taken as the extension, which matches nothing.
  auto ext = dot == std::string_view::npos ? path : path.substr(dot + 1);
  // The last dot may stand in a folder name: "/v1.2/about" gives "2/about", which matches nothing
  // and falls through to text/html.
  for (const auto& [e, mime] : kExtensions) {
    if (ext == e) return mime;
  }
  return "text/html";
}

std::string_view mime_type(std::string_view path, std::string_view bytes) {
  // An SVG that opens with "<!-- " would otherwise be taken for HTML by its comment.
  if (!ends_with(path, ".svg")) {
    if (auto sniffed = sniff_mime(bytes); !sniffed.empty()) return sniffed;
  }
  return mime_from_extension(path);
}

}  // namespace kithra
