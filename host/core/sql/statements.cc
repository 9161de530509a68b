#include "statements.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <unordered_map>
#include <vector>

#include "../text.h"
#include "sql_texts.h"

namespace kithra::sql {

namespace {

// Leaves a statement ready for its next use whatever happened: reset (so no read transaction
// stays open) and every parameter back to NULL (so no value of this call leaks into the next).
class StatementUse {
 public:
  explicit StatementUse(sqlite3_stmt* statement) : statement_(statement) {}
  ~StatementUse() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  StatementUse(const StatementUse&) = delete;
  StatementUse& operator=(const StatementUse&) = delete;

 private:
  sqlite3_stmt* statement_;
};

bool all_digits(const char* s) {
  if (!*s) return false;
  for (; *s; ++s) {
    if (*s < '0' || *s > '9') return false;
  }
  return true;
}

// The 1-based argument that parameter `index` takes, 0 for none. A bare "?" and "?NNN" already
// carry the right index in SQLite; "$NNN" is a name to SQLite, so its number is read here.
Result<size_t> argument_for(sqlite3_stmt* statement, int index) {
  const char* name = sqlite3_bind_parameter_name(statement, index);
  if (!name || name[0] == '?') return static_cast<size_t>(index);
  if (name[0] == '$' && all_digits(name + 1)) {
    size_t n = 0;
    for (const char* p = name + 1; *p; ++p) {
      n = n * 10 + static_cast<size_t>(*p - '0');
      if (n > 1'000'000'000) return size_t{0};  // far past any argument list
    }
    return n;
  }
  return Error{format_text(kNamedPlaceholder, {name})};
}

int bind_value(sqlite3_stmt* statement, int index, const rapidjson::Value& value) {
  switch (value.GetType()) {
    case rapidjson::kNullType: return sqlite3_bind_null(statement, index);
    case rapidjson::kFalseType: return sqlite3_bind_text(statement, index, "false", 5, SQLITE_STATIC);
    case rapidjson::kTrueType: return sqlite3_bind_text(statement, index, "true", 4, SQLITE_STATIC);
    case rapidjson::kNumberType:
      // Every number is bound as a REAL, integers included; column affinity decides the rest.
      return sqlite3_bind_double(statement, index, value.GetDouble());
    case rapidjson::kStringType:
      // The parsed arguments outlive the statement's use, which clears its bindings at the end.
      return sqlite3_bind_text64(statement, index, value.GetString(), value.GetStringLength(), SQLITE_STATIC,
                                 SQLITE_UTF8);
    case rapidjson::kArrayType:
    case rapidjson::kObjectType: {
      rapidjson::StringBuffer text;
      rapidjson::Writer<rapidjson::StringBuffer> writer(text);
      value.Accept(writer);
      return sqlite3_bind_text64(statement, index, text.GetString(), text.GetSize(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
  }
  return SQLITE_MISUSE;
}

Result<void> bind_values(sqlite3* db, sqlite3_stmt* statement, const rapidjson::Value& values) {
  const int count = sqlite3_bind_parameter_count(statement);
  for (int i = 1; i <= count; ++i) {
    auto arg = argument_for(statement, i);
    if (!arg) return Error{arg.error()};
    // Placeholders without an argument stay NULL; arguments without a placeholder are ignored.
    if (*arg == 0 || *arg > values.Size()) continue;
    if (bind_value(statement, i, values[static_cast<rapidjson::SizeType>(*arg - 1)]) != SQLITE_OK) {
      return database_error(sqlite3_errmsg(db));
    }
  }
  return {};
}

template <typename Run>
Result<void> each_statement_in(Session& session, std::string_view sql, const rapidjson::Value& values, Run run) {
  while (!sql.empty()) {
    auto prepared = session.statements().prepare(session.db(), sql);
    if (!prepared) return Error{prepared.error()};
    sql.remove_prefix(prepared->consumed);
    if (!prepared->statement) {
      if (prepared->consumed == 0) break;
      continue;  // whitespace or a comment
    }
    StatementUse use(prepared->statement);
    if (auto bound = bind_values(session.db(), prepared->statement, values); !bound) return bound;
    if (auto ran = run(prepared->statement); !ran) return ran;
  }
  return {};
}

// Runs `run(statement)` for each statement of `sql` in turn, with the values bound. A call never
// leaves a transaction it began open: the connection would go back to the pool holding the
// write lock, every other writer would find the database locked, and the pending changes would
// vanish when the idle connection closes.
template <typename Run>
Result<void> each_statement(Session& session, std::string_view sql, const rapidjson::Value& values, Run run) {
  sqlite3* db = session.db();
  const bool outside = sqlite3_get_autocommit(db);
  auto ran = each_statement_in(session, sql, values, run);
  if (outside && !sqlite3_get_autocommit(db)) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    if (ran) return Error{std::string(kTransactionLeftOpen)};
  }
  return ran;
}

// The keys of a result row: one per distinct column name, at the place the name first appears,
// holding the value of the last column of that name.
struct RowShape {
  struct Key {
    std::string name;
    int column;
  };
  std::vector<Key> keys;
};

Result<RowShape> row_shape(sqlite3* db, sqlite3_stmt* statement) {
  RowShape shape;
  const int count = sqlite3_column_count(statement);
  std::unordered_map<std::string_view, size_t> seen;
  shape.keys.reserve(static_cast<size_t>(count));
  for (int c = 0; c < count; ++c) {
    const char* name = sqlite3_column_name(statement, c);
    if (!name) return database_error(sqlite3_errmsg(db));
    shape.keys.push_back({name, c});
  }
  // Names point into `keys`, which no longer grows.
  std::vector<RowShape::Key> unique;
  unique.reserve(shape.keys.size());
  for (auto& key : shape.keys) {
    auto [at, inserted] = seen.try_emplace(key.name, unique.size());
    if (inserted)
      unique.push_back({key.name, key.column});
    else
      unique[at->second].column = key.column;
  }
  shape.keys = std::move(unique);
  return shape;
}

using RowWriter = rapidjson::Writer<rapidjson::StringBuffer>;

Result<void> write_value(RowWriter& writer, sqlite3_stmt* statement, const RowShape::Key& key) {
  const int c = key.column;
  // The stored value's class decides, never the declared type: NULL is recognised first.
  switch (sqlite3_column_type(statement, c)) {
    case SQLITE_NULL: writer.Null(); return {};
    case SQLITE_INTEGER: writer.Int64(sqlite3_column_int64(statement, c)); return {};
    case SQLITE_FLOAT: {
      double d = sqlite3_column_double(statement, c);
      if (std::isfinite(d))
        writer.Double(d);
      else
        writer.Null();
      return {};
    }
    case SQLITE_TEXT: {
      const char* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
      const int size = sqlite3_column_bytes(statement, c);
      std::string_view view(text ? text : "", static_cast<size_t>(size));
      if (!is_valid_utf8(view)) return Error{format_text(kTextNotUtf8, {key.name})};
      writer.String(view.data(), static_cast<rapidjson::SizeType>(view.size()));
      return {};
    }
    default: {  // SQLITE_BLOB
      const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, c));
      const int size = sqlite3_column_bytes(statement, c);
      writer.StartArray();
      for (int i = 0; i < size; ++i) writer.Uint(bytes[i]);
      writer.EndArray();
      return {};
    }
  }
}

// {"columns":[...],"rows":[ — the rows follow, then the table is closed.
void start_table(RowWriter& writer, const RowShape& shape) {
  writer.StartObject();
  writer.Key("columns");
  writer.StartArray();
  for (const auto& key : shape.keys) writer.String(key.name.data(), static_cast<rapidjson::SizeType>(key.name.size()));
  writer.EndArray();
  writer.Key("rows");
  writer.StartArray();
}

}  // namespace

Result<ExecuteOutcome> execute(Session& session, std::string_view sql, const rapidjson::Value& values) {
  sqlite3* db = session.db();
  ExecuteOutcome outcome;
  auto ran = each_statement(session, sql, values, [&](sqlite3_stmt* statement) -> Result<void> {
    const auto before = sqlite3_total_changes64(db);
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) return database_error(sqlite3_errmsg(db));
    // sqlite3_changes() keeps the count of the last INSERT, UPDATE or DELETE, so a statement that
    // changed nothing (CREATE TABLE, SELECT) would report an earlier one's count.
    if (sqlite3_total_changes64(db) != before) outcome.rows_affected += sqlite3_changes64(db);
    return {};
  });
  if (!ran) return Error{ran.error()};
  outcome.last_insert_id = sqlite3_last_insert_rowid(db);
  return outcome;
}

Result<std::string> select(Session& session, std::string_view sql, const rapidjson::Value& values, RowForm form) {
  sqlite3* db = session.db();
  // RapidJSON's buffer grows with realloc, which moves large blocks without copying them; the one
  // copy into the answer below costs less than growing a std::string.
  rapidjson::StringBuffer out;
  RowWriter writer(out);
  writer.StartArray();
  auto ran = each_statement(session, sql, values, [&](sqlite3_stmt* statement) -> Result<void> {
    RowShape shape;
    bool shaped = false;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
      // Names are read after the first step: a schema change re-prepares the statement there.
      if (!shaped) {
        auto s = row_shape(db, statement);
        if (!s) return Error{s.error()};
        shape = std::move(*s);
        shaped = true;
        if (form == RowForm::Tables) start_table(writer, shape);
      }
      if (form == RowForm::Tables) {
        writer.StartArray();
        for (const auto& key : shape.keys) {
          if (auto written = write_value(writer, statement, key); !written) return written;
        }
        writer.EndArray();
        continue;
      }
      writer.StartObject();
      for (const auto& key : shape.keys) {
        writer.Key(key.name.data(), static_cast<rapidjson::SizeType>(key.name.size()));
        if (auto written = write_value(writer, statement, key); !written) return written;
      }
      writer.EndObject();
    }
    if (rc != SQLITE_DONE) return database_error(sqlite3_errmsg(db));
    if (form == RowForm::Tables && shaped) {
      writer.EndArray();
      writer.EndObject();
    }
    return {};
  });
  if (!ran) return Error{ran.error()};
  writer.EndArray();
  return std::string(out.GetString(), out.GetSize());
}

std::string execute_answer(const ExecuteOutcome& outcome) {
  rapidjson::StringBuffer out;
  RowWriter writer(out);
  writer.StartArray();
  writer.Int64(outcome.rows_affected);
  writer.Int64(outcome.last_insert_id);
  writer.EndArray();
  return std::string(out.GetString(), out.GetSize());
}

}  // namespace kithra::sql
