#pragma once
// An asset table built in memory, for tests.
#include <map>
#include <string>

#include "core/assets/asset_table.h"
#include "core/assets/brotli.h"

namespace kithra::testing {

class AssetFixture {
 public:
  explicit AssetFixture(const std::map<std::string, std::string>& files) {
    for (const auto& [key, data] : files) compressed_[key] = brotli_compress(data, 5);
  }
  // Stores bytes as they are, which do not decompress.
  void add_raw(const std::string& key, std::string bytes) { compressed_[key] = std::move(bytes); }

  AssetTable table() const {
    std::vector<AssetEntry> entries;
    for (const auto& [key, data] : compressed_) {
      entries.push_back({key, {reinterpret_cast<const uint8_t*>(data.data()), data.size()}});
    }
    return AssetTable(std::move(entries));
  }

 private:
  std::map<std::string, std::string> compressed_;
};

}  // namespace kithra::testing
