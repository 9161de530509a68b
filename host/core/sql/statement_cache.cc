/*
 * Keeps prepared statements for reuse, keyed by the whole SQL text given, and drops the least
 * recently used beyond the capacity. The list owns texts and statements, while the index holds
 * only views and iterators into it, so an index entry must never outlive its list entry.
 */
#include "statement_cache.h"

#include <climits>

#include "sql_texts.h"

namespace kithra::sql {

Result<Prepared> StatementCache::prepare(sqlite3* db, std::string_view sql) {
  if (auto hit = index_.find(sql); hit != index_.end()) {
    // Splicing relinks the node without moving it, so the index's iterator and key stay valid.
    entries_.splice(entries_.begin(), entries_, hit->second);
    return Prepared{hit->second->statement.get(), hit->second->consumed};
  }
  if (sql.size() > static_cast<size_t>(INT_MAX)) return database_error("string or blob too big");

  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  // Statements kept for reuse are marked persistent, which tells SQLite they live long.
  const unsigned flags = capacity_ > 0 ? SQLITE_PREPARE_PERSISTENT : 0;
  int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), flags, &raw, &tail);
  StatementHandle statement(raw);
  if (rc != SQLITE_OK) return database_error(sqlite3_errmsg(db));
  // For "SELECT 1; SELECT 2" the tail starts after the first semicolon, so `consumed` is 9.
  const size_t consumed = tail ? static_cast<size_t>(tail - sql.data()) : sql.size();
  // Empty statements cost nothing to prepare again; only real ones are kept.
  if (!statement || capacity_ == 0) {
    uncached_ = std::move(statement);
    return Prepared{uncached_.get(), consumed};
  }

  entries_.push_front(Entry{std::string(sql), std::move(statement), consumed});
  // The key views the entry's own copy, not the caller's `sql`.
  index_.emplace(entries_.front().sql, entries_.begin());
  while (entries_.size() > capacity_) {
    // Index first: its key views the string that pop_back destroys.
    index_.erase(entries_.back().sql);
    entries_.pop_back();
  }
  return Prepared{entries_.front().statement.get(), consumed};
}

void StatementCache::clear() {
  index_.clear();
  entries_.clear();
  uncached_.reset();
}

}  // namespace kithra::sql
