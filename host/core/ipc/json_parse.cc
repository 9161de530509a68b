#include "json_parse.h"

#include <rapidjson/error/en.h>

#include <algorithm>
#include <charconv>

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
// fails before it converts anything), and how it must be handed to the parser (see prescan).
struct Number {
  enum class Form { AsWritten, Zero, Exact, TooBig, InRange };
  size_t length = 0;
  Form form = Form::AsWritten;
};

Number number_at(std::string_view text) {
  constexpr long kBelowAnyDouble = -324;
  constexpr long kAboveAnyDouble = 308;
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
  std::string significant(whole);
  bool is_double = whole.size() > 20;  // past 2^64 the parser reads integers as doubles
  if (i < text.size() && text[i] == '.') {
    ++i;
    const std::string_view fraction = digits();
    if (fraction.empty()) return {};
    significant.append(fraction);
    is_double = true;
  }
  // The power of ten of the first digit that is not a zero, before the exponent.
  const size_t nonzero = significant.find_first_not_of('0');
  const long first = static_cast<long>(whole.size()) - 1 - static_cast<long>(nonzero);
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
  if (!is_double) return {i};
  if (nonzero == std::string::npos || first + exponent < kBelowAnyDouble) return {i, Number::Form::Zero};
  if (first + exponent > kAboveAnyDouble) return {i, Number::Form::TooBig};
  // Twenty digits that make 2^64 - 1, then one that rounds up: the parser's significand overflows.
  constexpr std::string_view kMost = "18446744073709551615";
  const std::string_view digits_from_first = std::string_view(significant).substr(nonzero);
  if (digits_from_first.starts_with(kMost) && digits_from_first.size() > kMost.size() &&
      digits_from_first[kMost.size()] >= '5') {
    return {i, Number::Form::Exact};
  }
  if (first + exponent == kAboveAnyDouble) return {i, Number::Form::InRange};  // up to 1.79e308, or past it
  return {i};
}

// `number` as the shortest text that reads back to the same double, in scientific form with no
// "+" (so that the parser reads a double, as it would the original), or nothing when it is longer.
std::optional<std::string> exactly(std::string_view number) {
  double value = 0;
  if (std::from_chars(number.data(), number.data() + number.size(), value).ec != std::errc()) return std::nullopt;
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
  std::string out(buffer, end);
  const size_t e = out.find('e');
  size_t digits = e + 1;
  if (out[digits] == '+') out.erase(digits, 1);
  if (out[digits] == '-') ++digits;
  while (digits + 1 < out.size() && out[digits] == '0') out.erase(digits, 1);
  if (out.size() > number.size()) return std::nullopt;
  return out;
}

// What the parser lets through but must not: arrays and objects nested deeper than `limit`, and
// a "\uDC00"-"\uDFFF" escape that follows no high surrogate (it would decode to bytes that are
// not UTF-8). Malformed text is left to the parser; this only has to be right for text that parses.
//
// And what it reads wrongly: with full precision, RapidJSON 1.1.0 turns a zero written with an
// exponent or fraction beyond 22 digits ("0e300", "0.000…0" with 30 zeros) into whatever its
// unset working value holds ("0e300" became 2.2e217), and reads far outside its table of powers of
// ten, or crashes, on a number below 10^-324 written with leading zeros ("0.000…0002e-324"). Such
// numbers are zero as doubles: they are copied into `plain` written as "0e0" or "-0e0", padded
// with spaces to their length so that the offsets of any error stay where they were. A number
// whose first twenty digits make 2^64 - 1 followed by a digit of 5 or more overflows its
// significand ("184467440737095516155" became -2e264): it is written as the double it names.
// A number past the largest double is refused as the parser refuses "1e400"; written with more
// digits and a smaller exponent ("2147481131111111111111e295") it had read past its tables.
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
      const std::string_view written = text.substr(i, number.length);
      // Ends with its exponent, so that nothing after it can become part of it.
      std::optional<std::string> replaced = c == '-' ? "-0e0" : "0e0";
      if (number.form == Number::Form::Exact) replaced = exactly(written);
      double value = 0;
      const bool past_largest =
          number.form == Number::Form::InRange &&
          std::from_chars(written.data(), written.data() + written.size(), value).ec != std::errc();
      if (number.form == Number::Form::TooBig || !replaced || past_largest) {
        return std::string(rapidjson::GetParseError_En(rapidjson::kParseErrorNumberTooBig)) + " (at byte " +
               std::to_string(i) + ")";
      }
      if ((number.form == Number::Form::Zero || number.form == Number::Form::Exact) && written != *replaced) {
        if (!plain) plain.emplace(text);
        replaced->resize(number.length, ' ');
        plain->replace(i, number.length, *replaced);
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
