#include "json_parse.h"

#include <rapidjson/error/en.h>

#include <algorithm>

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

// The JSON number at the start of `text` as the parser reads it: its length (0 where the parser
// fails before it converts anything), and whether it is a double ("0.5", "1e3") whose value is zero:
// all its digits are zeros, or its first other digit lies below 10^-324, where a double rounds to 0.
struct Number {
  size_t length = 0;
  bool zero_double = false;
};

Number number_at(std::string_view text) {
  constexpr long kBelowAnyDouble = -324;
  size_t i = text.starts_with('-') ? 1 : 0;
  const auto digits = [&] {
    const size_t from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return text.substr(from, i - from);
  };
  const size_t whole_from = i;
  std::string_view whole = digits();
  if (whole.empty()) return {};
  if (whole.front() == '0') {  // a leading zero is the whole integer part; what follows is not read
    i = whole_from + 1;
    whole = whole.substr(0, 1);
  }
  // The power of ten of the first digit that is not a zero, before the exponent.
  std::optional<long> first;
  if (whole != "0") first = static_cast<long>(whole.size()) - 1;
  bool is_double = false;
  if (i < text.size() && text[i] == '.') {
    ++i;
    const std::string_view fraction = digits();
    if (fraction.empty()) return {};
    if (const size_t k = fraction.find_first_not_of('0'); !first && k != std::string_view::npos) {
      first = -static_cast<long>(k) - 1;
    }
    is_double = true;
  }
  long exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    const bool minus = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::string_view e = digits();
    if (e.empty()) return {};
    for (const char d : e) exponent = std::min(exponent * 10 + (d - '0'), 1'000'000L);
    if (minus) exponent = -exponent;
    is_double = true;
  }
  return {i, is_double && (!first || *first + exponent < kBelowAnyDouble)};
}

// What the parser lets through but must not: arrays and objects nested deeper than `limit`, and
// a "\uDC00"-"\uDFFF" escape that follows no high surrogate (it would decode to bytes that are
// not UTF-8). Malformed text is left to the parser; this only has to be right for text that parses.
//
// And what it reads wrongly: with full precision, RapidJSON 1.1.0 turns a zero written with an
// exponent or fraction beyond 22 digits ("0e300", "0.000…0" with 30 zeros) into whatever its
// unset working value holds ("0e300" became 2.2e217), and reads far outside its table of powers of
// ten, or crashes, on a number below 10^-324 written with leading zeros ("0.000…0002e-324"). Such
// numbers are zero as doubles: they are copied into `plain` written as "0.0" or "-0.0", padded
// with spaces to their length so that the offsets of any error stay where they were.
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
      const Number number = number_at(text.substr(i));
      std::string zero = c == '-' ? "-0.0" : "0.0";
      if (number.zero_double && text.substr(i, number.length) != zero) {
        if (!plain) plain.emplace(text);
        zero.resize(number.length, ' ');
        plain->replace(i, number.length, zero);
      }
      if (number.length > 0) i += number.length - 1;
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
