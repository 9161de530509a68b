/*
 * Maps connection strings to open pools under a shared lock, handing out shared pointers so that a
 * replaced pool lives on while in use.
 */
#include "db_instances.h"

#include <mutex>

namespace kithra::sql {

std::shared_ptr<Pool> DbInstances::find(std::string_view db) const {
  std::shared_lock lock(mutex_);
  auto it = pools_.find(db);
  return it == pools_.end() ? nullptr : it->second;
}

std::shared_ptr<Pool> DbInstances::put(std::string db, std::shared_ptr<Pool> pool) {
  std::unique_lock lock(mutex_);
  auto& slot = pools_[std::move(db)];
  // The old pool leaves through the return value, so its destructor, which joins threads, does not
  // run under the lock.
  std::swap(slot, pool);
  return pool;
}

std::vector<std::shared_ptr<Pool>> DbInstances::all() const {
  std::shared_lock lock(mutex_);
  std::vector<std::shared_ptr<Pool>> pools;
  pools.reserve(pools_.size());
  for (const auto& [db, pool] : pools_) pools.push_back(pool);
  return pools;
}

}  // namespace kithra::sql
