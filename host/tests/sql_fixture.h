/*
 * Gives a test its own directory on disk and drives a SqlBridge through its text interface:
 * arguments go in as JSON text, and success or failure comes back as one plain string.
 * BridgeFixture creates the directory first, derives its data paths from it, then builds the
 * bridge with an environment lookup that knows only XDG_DATA_HOME. Members are destroyed in
 * reverse order, so the fixture lets go of the bridge before the directory is removed.
 */
#pragma once
// A temporary data folder and a bridge pointed at it, for the SQL bridge's tests.
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/paths.h"
#include "core/sql/sql_bridge.h"

namespace kithra::testing {

namespace fs = std::filesystem;

class TempFolder {
 public:
  TempFolder() {
    // mkdtemp writes the chosen name over the six X's in the buffer it is given, so the pattern
    // must be a writable string.
    std::string pattern = (fs::temp_directory_path() / "kithra-sql-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() {
    // The error_code overload reports a failed removal instead of throwing, since an exception
    // leaving a destructor would end the test program.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The lambda owns the map, and a name missing from it gives nullopt, so the real environment never
// shows through.
inline EnvLookup env_of(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    return it == vars.end() ? std::nullopt : std::optional(it->second);
  };
}

// {"db": db, "query": query, "values": <values, already JSON>}; absent parts are left out.
inline std::string args(std::optional<std::string> db, std::optional<std::string> query = {},
                        std::optional<std::string> values_json = {}) {
  rapidjson::StringBuffer out;
  rapidjson::Writer<rapidjson::StringBuffer> w(out);
  w.StartObject();
  if (db) {
    w.Key("db");
    w.String(db->data(), static_cast<rapidjson::SizeType>(db->size()));
  }
  if (query) {
    w.Key("query");
    w.String(query->data(), static_cast<rapidjson::SizeType>(query->size()));
  }
  if (values_json) {
    w.Key("values");
    // The text is copied in as it stands, without quoting: "[1]" becomes "values":[1], not a
    // string.
    w.RawValue(values_json->data(), values_json->size(), rapidjson::kArrayType);
  }
  w.EndObject();
  return out.GetString();
}

// The answer as text, errors marked, so that tables can list both kinds side by side.
inline std::string shown(const Result<std::string>& r) { return r ? r.value() : "error: " + r.error(); }

struct BridgeFixture {
  TempFolder temp;
  // This initialiser reads temp, and folder and bridge read data_home, so the members must stay in
  // this order.
  fs::path data_home = temp.path() / "share";
  fs::path folder = data_home / "com.brenmoor.kithra";
  std::shared_ptr<sql::SqlBridge> bridge;

  explicit BridgeFixture(sql::PoolSettings settings = {})
      : bridge(std::make_shared<sql::SqlBridge>(env_of({{"XDG_DATA_HOME", data_home.string()}}), std::move(settings))) {
  }

  std::string load(const std::string& db) { return shown(bridge->call(sql::Command::Load, args(db))); }
  std::string execute(const std::string& db, const std::string& query, const std::string& values = "[]") {
    return shown(bridge->call(sql::Command::Execute, args(db, query, values)));
  }
  std::string select(const std::string& db, const std::string& query, const std::string& values = "[]") {
    return shown(bridge->call(sql::Command::Select, args(db, query, values)));
  }
  std::string select_tables(const std::string& db, const std::string& query) {
    return shown(bridge->call(sql::Command::Select, args(db, query, "[]"), sql::RowForm::Tables));
  }
  // Passing nullopt sends {} with no db key at all, which is different from sending an empty name.
  std::string close(std::optional<std::string> db) {
    return shown(bridge->call(sql::Command::Close, args(std::move(db))));
  }
};

}  // namespace kithra::testing
