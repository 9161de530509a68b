#pragma once
// The prepared statements of one connection, most recently used first, up to a limit.
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

#include "../result.h"
#include "sqlite_handles.h"

namespace kithra::sql {

// One statement prepared from the front of a SQL text; `consumed` bytes of that text belong to it
// (the rest may hold further statements). `statement` is null when the text held only
// whitespace or comments.
struct Prepared {
  sqlite3_stmt* statement = nullptr;
  size_t consumed = 0;
};

class StatementCache {
 public:
  explicit StatementCache(size_t capacity) : capacity_(capacity) {}
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;

  // The statement at the front of `sql`, prepared now or reused. It stays valid until the next
  // call (a statement is evicted only when another one is prepared).
  Result<Prepared> prepare(sqlite3* db, std::string_view sql);
  size_t size() const { return entries_.size(); }
  void clear();

 private:
  struct Entry {
    std::string sql;
    StatementHandle statement;
    size_t consumed;
  };
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };

  size_t capacity_;
  std::list<Entry> entries_;  // most recently used first
  std::unordered_map<std::string_view, std::list<Entry>::iterator, Hash, std::equal_to<>> index_;
  StatementHandle uncached_;  // holds the last statement when the capacity is 0
};

}  // namespace kithra::sql
