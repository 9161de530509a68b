#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kithra {

// Decompresses a whole Brotli stream; nullopt when the data is not a complete, valid stream.
std::optional<std::string> brotli_decompress(std::span<const uint8_t> compressed);
std::string brotli_compress(std::string_view data, int quality);

}  // namespace kithra
