// The SQL bridge's argument parsing and value conversion: any text as the arguments of each of
// the four commands; execute and select then run on a real SQLite database in memory, and the
// values given are also sent through SQLite and back, where they must come out as they went in.
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "core/ipc/json_parse.h"
#include "core/sql/session.h"
#include "core/sql/sql_bridge.h"

namespace {

using kithra::fuzz::require;
using kithra::sql::Command;
using kithra::sql::RowForm;

// Bounds on what one input may make SQLite do, so that a recursive query or a huge blob ends in
// an error instead of a run that never finishes or fills the memory.
constexpr int kStepsPerCheck = 100;
constexpr int kChecksPerRun = 500;
constexpr int kLongestValue = 2000;
constexpr int kMostColumns = 32;

// A fresh database in memory, as a connection of the bridge would open a file.
class MemoryDatabase {
 public:
  MemoryDatabase() : session_(":memory:", {.busy_timeout = {}, .statement_cache = 100, .create = true}) {
    sqlite3* db = session_.db();
    require(db != nullptr, "an in-memory database opens");
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, kLongestValue);
    sqlite3_limit(db, SQLITE_LIMIT_COLUMN, kMostColumns);
    sqlite3_progress_handler(db, kStepsPerCheck, &MemoryDatabase::progress, &checks_);
  }
  kithra::sql::Session& session() { return session_; }

 private:
  static int progress(void* checks) { return ++*static_cast<int*>(checks) > kChecksPerRun ? 1 : 0; }

  int checks_ = 0;
  kithra::sql::Session session_;
};

rapidjson::Document parsed(const std::string& text) {
  rapidjson::Document doc;
  require(!kithra::parse_json(doc, text), "an answer is JSON the page can read");
  return doc;
}

void run(Command command, std::string_view payload, RowForm form) {
  auto call = kithra::sql::parse_call(command, payload, false);
  if (!call) {
    require(call.error().starts_with("invalid args `"), "refused arguments name the argument");
    return;
  }
  if (command == Command::Load || command == Command::Close) return;  // those open and close files
  MemoryDatabase database;
  auto answer = kithra::sql::run_query(**call, database.session(), form);
  if (!answer) {
    require(!answer.error().empty(), "an error says what went wrong");
    return;
  }
  const auto doc = parsed(*answer);
  require(doc.IsArray(), "an answer is an array");
  if (command == Command::Execute) {
    require(doc.Size() == 2 && doc[0].IsInt64() && doc[1].IsInt64(), "execute answers [rows changed, last id]");
  }
}

std::string compact(const rapidjson::Value& value) {
  rapidjson::StringBuffer text;
  rapidjson::Writer<rapidjson::StringBuffer> writer(text);
  value.Accept(writer);
  return {text.GetString(), text.GetSize()};
}

// Each of the first values through "SELECT ?N" and back: what the page reads is what it sent,
// with numbers as doubles, booleans as their words and arrays and objects as their JSON text.
void round_trip(std::string_view payload) {
  rapidjson::Document args;
  if (kithra::parse_json(args, payload) || !args.IsObject()) return;
  const auto values = args.FindMember("values");
  if (values == args.MemberEnd() || !values->value.IsArray() || values->value.Empty()) return;
  const auto& sent = values->value;
  const rapidjson::SizeType count = std::min<rapidjson::SizeType>(sent.Size(), kMostColumns);

  std::string query = "SELECT ";
  for (rapidjson::SizeType i = 1; i <= count; ++i) {
    query += (i > 1 ? ", ?" : "?") + std::to_string(i) + " AS v" + std::to_string(i);
  }
  rapidjson::Document call(rapidjson::kObjectType);
  auto& a = call.GetAllocator();
  call.AddMember("db", "sqlite:fuzz.db", a);
  call.AddMember("query", rapidjson::Value(query.c_str(), a), a);
  call.AddMember("values", rapidjson::Value(sent, a), a);
  auto parsed_call = kithra::sql::parse_call(Command::Select, compact(call), false);
  require(static_cast<bool>(parsed_call), "a select of the values parses");

  MemoryDatabase database;
  auto answer = kithra::sql::run_query(**parsed_call, database.session(), RowForm::Objects);
  if (!answer) {
    require(answer.error() == "error returned from database: string or blob too big", "only size stops a value");
    return;
  }
  const auto rows = parsed(*answer);
  require(rows.IsArray() && rows.Size() == 1 && rows[0].IsObject(), "one row comes back");
  const auto& row = rows[0];
  for (rapidjson::SizeType i = 0; i < count; ++i) {
    const auto got = row.FindMember(("v" + std::to_string(i + 1)).c_str());
    require(got != row.MemberEnd(), "every value has its column");
    const auto& in = sent[i];
    const auto& out = got->value;
    switch (in.GetType()) {
      case rapidjson::kNullType: require(out.IsNull(), "null comes back null"); break;
      case rapidjson::kFalseType:
      case rapidjson::kTrueType:
        require(out.IsString() && std::string_view(out.GetString()) == (in.GetBool() ? "true" : "false"),
                "a boolean comes back as its word");
        break;
      case rapidjson::kNumberType:
        require(out.IsNumber() && out.GetDouble() == in.GetDouble(), "a number comes back as the same double");
        break;
      case rapidjson::kStringType:
        require(out.IsString() && std::string_view(out.GetString(), out.GetStringLength()) ==
                                      std::string_view(in.GetString(), in.GetStringLength()),
                "a text comes back unchanged");
        break;
      case rapidjson::kArrayType:
      case rapidjson::kObjectType:
        require(out.IsString() && std::string_view(out.GetString(), out.GetStringLength()) == compact(in),
                "an array or object comes back as its JSON text");
        break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view payload(reinterpret_cast<const char*>(data), size);
  require(!kithra::sql::parse_call(Command::Select, payload, true), "raw bytes are never arguments");
  run(Command::Load, payload, RowForm::Objects);
  run(Command::Close, payload, RowForm::Objects);
  run(Command::Execute, payload, RowForm::Objects);
  run(Command::Select, payload, RowForm::Objects);
  run(Command::Select, payload, RowForm::Tables);
  round_trip(payload);
  return 0;
}
