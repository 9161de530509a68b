#pragma once
// Small text helpers shared by the asset server and the command channel.
#include <string>
#include <string_view>

namespace kithra {

// Replaces every invalid UTF-8 sequence with U+FFFD.
std::string to_valid_utf8(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);
// Percent-decodes the bytes, then makes the result valid UTF-8. A "%" not followed by two hex
// digits stays as it is.
std::string percent_decode_utf8(std::string_view text);
// The value of one hexadecimal digit, or -1.
int hex_value(char c);
bool iequals(std::string_view a, std::string_view b);
bool ends_with(std::string_view s, std::string_view suffix);

}  // namespace kithra
