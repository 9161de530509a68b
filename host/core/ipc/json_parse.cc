#include "json_parse.h"

#include <rapidjson/error/en.h>

#include "../text.h"

namespace kithra {

namespace {

// The UTF-16 unit of the "\uXXXX" escape at `at` (just past the "u"), or -1.
long escaped_unit(std::string_view text, size_t at) {
  if (at + 4 > text.size()) return -1;
  long unit = 0;
  for (size_t i = at; i < at + 4; ++i) {
    const int h = hex_value(text[i]);
    if (h < 0) return -1;
    unit = unit * 16 + h;
  }
  return unit;
}

// What the parser lets through but must not: arrays and objects nested deeper than `limit`, and
// a "\uDC00"-"\uDFFF" escape that follows no high surrogate (it would decode to bytes that are
// not UTF-8). Malformed text is left to the parser; this only has to be right for text that parses.
std::optional<std::string> prescan(std::string_view text, size_t limit) {
  size_t depth = 0;
  bool in_string = false;
  bool after_high = false;  // the previous escape was a high surrogate
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\' && i + 1 < text.size()) {
        const long unit = text[i + 1] == 'u' ? escaped_unit(text, i + 2) : -1;
        if (unit >= 0xDC00 && unit <= 0xDFFF && !after_high) return "a string holds a lone surrogate";
        after_high = unit >= 0xD800 && unit <= 0xDBFF;
        i += unit >= 0 ? 5 : 1;
        continue;
      }
      after_high = false;
      if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
      after_high = false;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return "arrays and objects nest deeper than " + std::to_string(limit) + " levels";
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> parse_json(rapidjson::Document& doc, std::string_view text) {
  if (auto fault = prescan(text, kMaxJsonDepth)) return fault;
  constexpr unsigned kFlags =
      rapidjson::kParseIterativeFlag | rapidjson::kParseFullPrecisionFlag | rapidjson::kParseValidateEncodingFlag;
  doc.Parse<kFlags>(text.data(), text.size());
  if (!doc.HasParseError()) return std::nullopt;
  return std::string(rapidjson::GetParseError_En(doc.GetParseError())) + " (at byte " +
         std::to_string(doc.GetErrorOffset()) + ")";
}

}  // namespace kithra
