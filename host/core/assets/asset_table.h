#pragma once
// The interface's files, Brotli-compressed and compiled into the executable.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kithra {

struct AssetEntry {
  std::string_view key;  // "/index.html": leading "/", "/" separators, case-sensitive
  std::span<const uint8_t> compressed;
};

class AssetTable {
 public:
  // Entries need not be sorted; keys must be unique.
  explicit AssetTable(std::vector<AssetEntry> entries);

  // The table the build compiled in (generated code).
  static const AssetTable& embedded();

  // Decompressed bytes; nullopt when the key is missing or its data does not decompress.
  std::optional<std::string> get(std::string_view key) const;
  const std::vector<AssetEntry>& entries() const { return entries_; }

 private:
  std::vector<AssetEntry> entries_;  // sorted by key
};

}  // namespace kithra
