/*
 * Validates, repairs and percent-decodes UTF-8, and compares strings. Validation and repair share
 * one sequence checker, so text that passes the check comes back from the repair unchanged.
 * Percent-decoding gathers raw bytes first and repairs them at the end, because one character may
 * be spread over several escapes.
 */
#include "text.h"

#include <cctype>
#include <cstdint>
#include <cstring>

namespace kithra {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence starting at s[i], or 0 when it is not valid.
size_t valid_sequence_length(std::string_view s, size_t i) {
  const auto b = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  const uint8_t c = b(i);
  if (c < 0x80) return 1;
  size_t len;
  // These bounds apply to the second byte only. Raising lo for E0 and F0 rejects overlong forms,
  // so E0 80 80 fails because 80 is below A0; lowering hi for F4 stops at U+10FFFF.
  uint8_t lo = 0x80, hi = 0xBF;
  // C0 and C1 could start only overlong forms of ASCII, so they end in the final branch.
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  if (b(i + 1) < lo || b(i + 1) > hi) return 0;
  for (size_t k = 2; k < len; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
  }
  return len;
}

}  // namespace

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string to_valid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    size_t run = i;
    // Copy runs of valid text in one go; the common case is all of it.
    while (run < bytes.size()) {
      size_t len = valid_sequence_length(bytes, run);
      if (len == 0) break;
      run += len;
    }
    out.append(bytes.substr(i, run - i));
    if (run < bytes.size()) {
      out.append(kReplacement);
      // For E2 82 41 the result is one U+FFFD and then "A": E2 is replaced, 82 is skipped below,
      // and 41 begins the next run.
      ++run;
      // A broken sequence counts as one error: skip its continuation bytes.
      while (run < bytes.size() && (static_cast<uint8_t>(bytes[run]) & 0xC0) == 0x80 &&
             valid_sequence_length(bytes, run) == 0) {
        ++run;
      }
    }
    i = run;
  }
  return out;
}

bool is_valid_utf8(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    // Query results are mostly ASCII: skip it eight bytes at a time.
    while (i + 8 <= bytes.size()) {
      uint64_t word;
      std::memcpy(&word, bytes.data() + i, 8);
      // The mask tests the top bit of each byte, so byte order does not matter.
      if (word & 0x8080808080808080ULL) break;
      i += 8;
    }
    // The skip can stop exactly at the end, where reading a lead byte would pass the view.
    if (i >= bytes.size()) break;
    size_t len = valid_sequence_length(bytes, i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string percent_decode_utf8(std::string_view text) {
  std::string raw;
  raw.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text: "%41" decodes to "A", while a trailing "%4" is copied
    // as it is.
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        raw.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    raw.push_back(text[i]);
  }
  return to_valid_utf8(raw);
}

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // std::tolower is undefined for negative values other than EOF, hence the casts.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace kithra
