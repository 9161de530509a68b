#pragma once
// One open SQLite database handle with its prepared statements. A session lives on its
// connection's thread and is used only there.
#include <chrono>
#include <cstdint>
#include <string>

#include "../result.h"
#include "sqlite_handles.h"
#include "statement_cache.h"

namespace kithra::sql {

struct SessionSettings {
  std::chrono::milliseconds busy_timeout{5000};
  size_t statement_cache = 100;
  bool create = false;  // make the file when it does not exist
};

class Session {
 public:
  Session(std::string path, SessionSettings settings, uint64_t id = 0);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Whether the handle is open and answers a trivial statement. Run before each hand-out.
  Result<void> check();
  sqlite3* db() const { return db_.get(); }
  uint64_t id() const { return id_; }  // the pool's number for its connection
  StatementCache& statements() { return statements_; }

 private:
  std::string path_;
  uint64_t id_;
  SessionSettings settings_;
  DatabaseHandle db_;
  std::string open_error_;
  // Declared after db_: statements are finalized before the close.
  StatementHandle ping_;  // kept apart, so the cache holds its full number of the caller's statements
  StatementCache statements_;
};

}  // namespace kithra::sql
