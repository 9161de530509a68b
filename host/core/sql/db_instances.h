#pragma once
// The open databases, by connection string exactly as the interface passed it to `load`.
// Readers (every command) share the lock; `load` takes it alone, only to put a pool in.
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pool.h"

namespace kithra::sql {

class DbInstances {
 public:
  std::shared_ptr<Pool> find(std::string_view db) const;
  // Returns the pool that was there before, for the caller to drop once the lock is released.
  std::shared_ptr<Pool> put(std::string db, std::shared_ptr<Pool> pool);
  std::vector<std::shared_ptr<Pool>> all() const;

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  mutable std::shared_mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<Pool>, Hash, std::equal_to<>> pools_;
};

}  // namespace kithra::sql
