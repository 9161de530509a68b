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

// A JSON number that is zero written with an exponent: "0e300", "-0.00E+5".
bool is_zero_with_exponent(std::string_view number) {
  size_t i = !number.empty() && number.front() == '-' ? 1 : 0;
  if (i >= number.size() || number[i++] != '0') return false;
  if (i < number.size() && number[i] == '.') {
    const size_t zeros = number.find_first_not_of('0', i + 1);
    if (zeros == i + 1) return false;
    i = zeros;
  }
  if (i >= number.size() || (number[i] != 'e' && number[i] != 'E')) return false;
  ++i;
  if (i < number.size() && (number[i] == '+' || number[i] == '-')) ++i;
  return i < number.size() && number.find_first_not_of("0123456789", i) == std::string_view::npos;
}

// What the parser lets through but must not: arrays and objects nested deeper than `limit`, and
// a "\uDC00"-"\uDFFF" escape that follows no high surrogate (it would decode to bytes that are
// not UTF-8). Malformed text is left to the parser; this only has to be right for text that parses.
//
// And what it reads wrongly: with full precision, RapidJSON 1.1.0 turns a zero written with an
// exponent beyond ±22 into whatever its unset working value holds ("0e300" became -2.2e-75). Such
// numbers are copied into `plain` written as "0.0" or "-0.0", padded with spaces to their length so
// that the offsets of any error stay where they were.
std::optional<std::string> prescan(std::string_view text, size_t limit, std::optional<std::string>& plain) {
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
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      const std::string_view number = text.substr(i, text.find_first_not_of("0123456789+-.eE", i) - i);
      if (is_zero_with_exponent(number)) {
        if (!plain) plain.emplace(text);
        std::string zero = number.front() == '-' ? "-0.0" : "0.0";
        zero.resize(number.size(), ' ');
        plain->replace(i, number.size(), zero);
      }
      i += number.size() - 1;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> parse_json(rapidjson::Document& doc, std::string_view text) {
  std::optional<std::string> plain;
  if (auto fault = prescan(text, kMaxJsonDepth, plain)) return fault;
  if (plain) text = *plain;
  constexpr unsigned kFlags =
      rapidjson::kParseIterativeFlag | rapidjson::kParseFullPrecisionFlag | rapidjson::kParseValidateEncodingFlag;
  // Strings are copied into the document, so `plain` may go once it is parsed.
  doc.Parse<kFlags>(text.data(), text.size());
  if (!doc.HasParseError()) return std::nullopt;
  return std::string(rapidjson::GetParseError_En(doc.GetParseError())) + " (at byte " +
         std::to_string(doc.GetErrorOffset()) + ")";
}

}  // namespace kithra
