#include "session.h"

#include <strings.h>

#include "sql_texts.h"

namespace kithra::sql {

namespace {

// Page script may run any SQL on its databases, but nothing that reaches past them: no other
// database file opened or written (ATTACH, VACUUM INTO; plain VACUUM attaches its temporary copy
// under the empty name), and none of the FTS3 tokenizer function, which hands out and takes raw
// pointers.
int authorize(void*, int action, const char* first, const char* second, const char*, const char*) {
  switch (action) {
    case SQLITE_ATTACH: return first && *first == '\0' ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_DETACH: return SQLITE_DENY;
    case SQLITE_FUNCTION: return second && strcasecmp(second, "fts3_tokenizer") == 0 ? SQLITE_DENY : SQLITE_OK;
    default: return SQLITE_OK;
  }
}

}  // namespace

Session::Session(std::string path, SessionSettings settings, uint64_t id)
    : path_(std::move(path)), id_(id), settings_(settings), statements_(settings.statement_cache) {
  sqlite3* raw = nullptr;
  // Each handle is used by one thread only, so SQLite's own locking per call can go.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
  if (settings_.create) flags |= SQLITE_OPEN_CREATE;
  int rc = sqlite3_open_v2(path_.c_str(), &raw, flags, nullptr);
  db_.reset(raw);
  if (rc != SQLITE_OK) {
    open_error_ = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
    db_.reset();
    return;
  }
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_db_config(raw, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
  sqlite3_db_config(raw, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_set_authorizer(raw, authorize, nullptr);
  sqlite3_busy_timeout(raw, static_cast<int>(settings_.busy_timeout.count()));
  // Sorts larger than the page cache (an ORDER BY over a whole contact list) spill to temporary
  // files: in memory they cost no system calls and no fresh file pages on every query.
  sqlite3_exec(raw, "PRAGMA temp_store=MEMORY", nullptr, nullptr, nullptr);
}

Session::~Session() {
  statements_.clear();
  ping_.reset();
}

Result<void> Session::check() {
  if (!db_) return database_error(open_error_);
  if (!ping_) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v3(db_.get(), "SELECT 1", -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr) != SQLITE_OK) {
      sqlite3_finalize(raw);
      return database_error(sqlite3_errmsg(db_.get()));
    }
    ping_.reset(raw);
  }
  int rc = sqlite3_step(ping_.get());
  sqlite3_reset(ping_.get());
  if (rc != SQLITE_ROW) return database_error(sqlite3_errmsg(db_.get()));
  return {};
}

}  // namespace kithra::sql
