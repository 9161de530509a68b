/*
 * Keeps the entries sorted so that a lookup is a binary search, and decompresses the file found
 * anew on each call.
 */
#include "asset_table.h"

#include <algorithm>

#include "brotli.h"

namespace kithra {

AssetTable::AssetTable(std::vector<AssetEntry> entries) : entries_(std::move(entries)) {
  std::sort(entries_.begin(), entries_.end(), [](const AssetEntry& a, const AssetEntry& b) { return a.key < b.key; });
}

std::optional<std::string> AssetTable::get(std::string_view key) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                             [](const AssetEntry& e, std::string_view k) { return e.key < k; });
  // lower_bound stops at the first key not below `key`, which for a missing key is a neighbour or
  // the end.
  if (it == entries_.end() || it->key != key) return std::nullopt;
  return brotli_decompress(it->compressed);
}

}  // namespace kithra
