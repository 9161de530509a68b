#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace kithra {

// A gzip stream of `data` at a fast level; nullopt if zlib fails.
std::optional<std::string> gzip_compress(std::string_view data);
// The data of a whole gzip stream; nullopt if it is not one.
std::optional<std::string> gzip_decompress(std::string_view data);

}  // namespace kithra
