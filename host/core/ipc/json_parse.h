#pragma once
// Parsing JSON that comes from outside the process (pages, files). The parser never recurses,
// checks that strings are valid UTF-8, and refuses nesting deeper than kMaxJsonDepth, so that
// nothing afterwards (serialising a value again, walking it) recurses without bound.
#include <rapidjson/document.h>

#include <optional>
#include <string>
#include <string_view>

namespace kithra {

inline constexpr size_t kMaxJsonDepth = 128;

// Fills `doc`; on failure returns what is wrong with the text, in words.
std::optional<std::string> parse_json(rapidjson::Document& doc, std::string_view text);

}  // namespace kithra
