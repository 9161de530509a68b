#pragma once
// Runs the SQL of `execute` and `select` on one session: binds the argument values, steps the
// statements and turns result rows into JSON text.
#include <rapidjson/document.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "../result.h"
#include "session.h"

namespace kithra::sql {

struct ExecuteOutcome {
  int64_t rows_affected = 0;
  int64_t last_insert_id = 0;
};

// `values` is a JSON array. A text holding several statements runs them in order, each binding
// `values` by its own placeholders; rows changed add up, and the row id is the connection's
// last one after all of them.
Result<ExecuteOutcome> execute(Session& session, std::string_view sql, const rapidjson::Value& values);
// How `select` writes rows: an object per row, or per statement that returned rows one table
// {"columns":[names],"rows":[[values],...]}, the names as the objects' keys would be.
enum class RowForm { Objects, Tables };

// The rows of all statements in the text, as one JSON array of objects or of tables.
Result<std::string> select(Session& session, std::string_view sql, const rapidjson::Value& values,
                           RowForm form = RowForm::Objects);

// "[rows changed,last id]", the answer of `execute`.
std::string execute_answer(const ExecuteOutcome& outcome);

}  // namespace kithra::sql
