/*
 * Turns the JSON calls of the page into work on connection pools and hands back JSON or an error
 * text. A routed request is posted to a worker, which parses it into a shared Call and then loads
 * or closes pools itself, or submits the statement to the pool stored under the call's URL. In
 * that last case the worker moves on, and the answer comes through the same callback from a thread
 * of the pool. Commands are refused until start has run.
 */
#include "sql_bridge.h"

#include <rapidjson/document.h>

#include <filesystem>
#include <future>

#include "../ipc/json_parse.h"
#include "../ipc/json_text.h"
#include "../text.h"
#include "sql_texts.h"
#include "statements.h"

namespace kithra::sql {

// `db`, `query` and `values` point into `args`, so they hold only as long as the Call does. That
// is why it is passed on by shared_ptr.
struct SqlBridge::Call {
  Command command;
  rapidjson::Document args;
  std::string_view db;  // into `args`
  bool all = false;     // close: no handle given
  std::string_view query;
  // Set for execute and select only; run_query dereferences it unchecked.
  const rapidjson::Value* values = nullptr;
};

namespace {

// Worded with its article to end a sentence such as "expected a string, found a number".
const char* type_name(const rapidjson::Value& v) {
  switch (v.GetType()) {
    case rapidjson::kNullType: return "null";
    case rapidjson::kFalseType:
    case rapidjson::kTrueType: return "a boolean";
    case rapidjson::kObjectType: return "an object";
    case rapidjson::kArrayType: return "an array";
    case rapidjson::kStringType: return "a string";
    case rapidjson::kNumberType: return "a number";
  }
  return "a value";
}

// A load without its database gives "invalid args `db` for command `load`: missing required key
// db". Faults of the payload as a whole are reported under `db` too.
Error invalid(Command command, std::string_view arg, std::string_view reason) {
  return Error{format_text(kInvalidArgs, {arg, command_name(command), reason})};
}

// `args` must already be known to be an object, as FindMember requires. The view keeps the full
// length, so a NUL inside the string survives for the caller to check.
Result<std::string_view> string_arg(Command command, const rapidjson::Value& args, const char* name) {
  auto it = args.FindMember(name);
  if (it == args.MemberEnd()) return invalid(command, name, std::string("missing required key ") + name);
  if (!it->value.IsString())
    return invalid(command, name, std::string("expected a string, found ") + type_name(it->value));
  return std::string_view(it->value.GetString(), it->value.GetStringLength());
}

// Run as the first work on a new file. SQLite records WAL mode in the database file, so later
// connections find it set.
Result<std::string> enable_wal(Session& session) {
  char* message = nullptr;
  if (sqlite3_exec(session.db(), "PRAGMA journal_mode=WAL", nullptr, nullptr, &message) != SQLITE_OK) {
    // Copied before the free, since `message` is SQLite's own allocation.
    std::string text = message ? message : sqlite3_errmsg(session.db());
    sqlite3_free(message);
    return database_error(text);
  }
  return std::string();
}

}  // namespace

// These names form the routed command as well as the error texts, so changing one changes what the
// page has to call.
const char* command_name(Command command) {
  switch (command) {
    case Command::Load: return "load";
    case Command::Execute: return "execute";
    case Command::Select: return "select";
    case Command::Close: return "close";
  }
  return "";
}

Result<std::shared_ptr<SqlBridge::Call>> parse_call(Command command, std::string_view payload, bool binary) {
  auto call = std::make_shared<SqlBridge::Call>();
  call->command = command;
  if (binary) return invalid(command, "db", "expected JSON arguments, found raw bytes");
  auto& args = call->args;
  if (auto fault = parse_json(args, payload)) return invalid(command, "db", *fault);
  if (!args.IsObject()) {
    return invalid(command, "db", std::string("expected an object of named arguments, found ") + type_name(args));
  }

  // Close is the one command whose `db` may be left out or null, and either form means every
  // database.
  if (command == Command::Close) {
    auto it = args.FindMember("db");
    if (it == args.MemberEnd() || it->value.IsNull()) {
      call->all = true;
    } else if (it->value.IsString()) {
      call->db = {it->value.GetString(), it->value.GetStringLength()};
    } else {
      return invalid(command, "db", std::string("expected a string or null, found ") + type_name(it->value));
    }
    return call;
  }

  auto db = string_arg(command, args, "db");
  if (!db) return Error{db.error()};
  call->db = *db;
  if (command == Command::Load) return call;

  auto query = string_arg(command, args, "query");
  if (!query) return Error{query.error()};
  // SQLite stops reading at a NUL: the rest of the text would be dropped without a word.
  if (query->find('\0') != std::string_view::npos)
    return invalid(command, "query", "the SQL text holds a NUL character");
  call->query = *query;
  auto values = args.FindMember("values");
  if (values == args.MemberEnd()) return invalid(command, "values", "missing required key values");
  if (!values->value.IsArray()) {
    return invalid(command, "values", std::string("expected an array, found ") + type_name(values->value));
  }
  call->values = &values->value;
  return call;
}

// Takes only execute and select calls, the ones parse_call gives a query and values. Select builds
// its own JSON; execute's outcome is turned into text here.
Result<std::string> run_query(const SqlBridge::Call& call, Session& session, RowForm form) {
  if (call.command == Command::Select) return select(session, call.query, *call.values, form);
  auto outcome = execute(session, call.query, *call.values);
  if (!outcome) return Error{outcome.error()};
  return execute_answer(*outcome);
}

SqlBridge::SqlBridge(EnvLookup env, PoolSettings settings) : env_(std::move(env)), settings_(std::move(settings)) {}

// Posted tasks hold a bare `this`, so they have to finish before the other members go. Lowering
// the flag first makes invoke turn new calls away meanwhile.
SqlBridge::~SqlBridge() {
  running_ = false;
  workers_.reset();  // answers what was already posted, while the pools are still there
}

Result<void> SqlBridge::start(size_t workers) {
  if (running_) return {};
  try {
    workers_ = std::make_unique<TaskPool>(workers);
  } catch (const std::system_error& e) {
    return Error{std::string("cannot start the SQL bridge's threads: ") + e.what()};
  }
  // Raised last, because invoke takes it to mean that `workers_` exists. A second start returns
  // early and keeps the threads it has.
  running_ = true;
  return {};
}

// The bridge must be owned by a shared_ptr, or shared_from_this throws. Each handler then keeps it
// alive.
void SqlBridge::add_commands(CommandRouter& router) {
  for (Command c : {Command::Load, Command::Execute, Command::Select, Command::Close}) {
    router.add(std::string("plugin:sql|") + command_name(c),
               [self = shared_from_this(), c](const InvokeRequest& request, Responder respond) {
                 // Rows go as tables wherever the transport can turn them back into objects.
                 const bool tables = c == Command::Select && request.rows_as_tables;
                 self->invoke(c, request.payload, request.binary, tables ? RowForm::Tables : RowForm::Objects,
                              [respond = std::move(respond), tables](Result<std::string> a) {
                                if (!a) return respond(InvokeResponse::failure(a.error()));
                                auto answer = InvokeResponse::success(std::move(a).value());
                                // The answer carries the flag so that the receiving side knows
                                // which form the rows have.
                                answer.rows_as_tables = tables;
                                respond(std::move(answer));
                              });
               });
  }
}

void SqlBridge::invoke(Command command, std::string payload, bool binary, RowForm form, Done done) {
  if (!running_) {
    done(Error{std::string(kNotStarted)});
    return;
  }
  // run only views the payload, so the task owns the string until run returns; parse_call's
  // document is what outlives it.
  workers_->post([this, command, payload = std::move(payload), binary, form, done = std::move(done)]() mutable {
    run(command, payload, binary, form, std::move(done));
  });
}

Result<std::string> SqlBridge::call(Command command, std::string_view payload, RowForm form) {
  std::promise<Result<std::string>> answered;
  auto answer = answered.get_future();
  // The promise may be captured by reference because this function does not return before the
  // answer is in, even when it is set on a connection's thread.
  run(command, payload, false, form, [&answered](Result<std::string> r) { answered.set_value(std::move(r)); });
  return answer.get();
}

// Load and close answer before this returns. Execute and select give `done` away to the pool,
// which calls it later.
void SqlBridge::run(Command command, std::string_view payload, bool binary, RowForm form, Done done) {
  try {
    auto call = parse_call(command, payload, binary);
    if (!call) return done(Error{call.error()});
    switch (command) {
      case Command::Load: return done(load(**call));
      case Command::Close: return done(close(**call));
      case Command::Execute:
      case Command::Select: return query(std::move(*call), form, std::move(done));
    }
  } catch (const std::exception& e) {
    // Out of memory or threads: still an answer, never a page left waiting.
    if (done) done(Error{std::string("the SQL bridge failed: ") + e.what()});
  }
}

// For "sqlite:notes.db" the colon is at 6, the scheme is the 6 characters before it and the file
// name starts at 7. The whole URL, scheme included, is the key of the pool, so later calls must
// repeat it exactly.
Result<std::string> SqlBridge::load(const Call& call) {
  const std::string_view url = call.db;
  const auto colon = url.find(':');
  if (colon == std::string_view::npos || url.substr(0, colon) != "sqlite") {
    return Error{format_text(kInvalidUrl, {url})};
  }
  auto folder = data_folder(env_);
  if (!folder) return Error{folder.error()};
  std::error_code ec;
  std::filesystem::create_directories(*folder, ec);
  if (ec) return Error{format_text(kFolderNotCreatable, {folder->string(), ec.message()})};

  // An absolute path replaces the folder.
  const std::filesystem::path file = *folder / std::filesystem::path(std::string(url.substr(colon + 1)));
  const std::string path = file.string();
  // SQLite gets the path as a C string, and a NUL inside would cut it short and open another file.
  if (!is_valid_utf8(path) || path.find('\0') != std::string::npos) return Error{format_text(kPathNotText, {url})};

  // Asked before the pool opens, since opening creates the file. An existing database keeps the
  // journal mode it has.
  const bool exists = std::filesystem::exists(file, ec);
  auto pool = Pool::open(path, settings_, exists ? Pool::Work() : Pool::Work(enable_wal));
  if (!pool) return Error{pool.error()};
  // The pool it replaces goes when this function returns, outside the lock.
  auto replaced = instances_.put(std::string(url), std::move(*pool));
  return json_string(url);
}

// The submitted work holds the Call, which keeps the SQL text and values alive while the request
// waits for a connection. Time-outs and a closed pool are reported through the same `done`.
void SqlBridge::query(std::shared_ptr<Call> call, RowForm form, Done done) {
  auto pool = instances_.find(call->db);
  if (!pool) return done(Error{format_text(kNotLoaded, {call->db})});
  pool->submit([call = std::move(call), form](Session& session) { return run_query(*call, session, form); },
               std::move(done));
}

// Blocks its thread until the connections in use have come back. The pool is not taken out of
// `instances_` here; loading the URL again puts a new one in its place.
Result<std::string> SqlBridge::close(const Call& call) {
  if (call.all) {
    for (const auto& pool : instances_.all()) pool->close();
    return std::string("true");
  }
  auto pool = instances_.find(call.db);
  if (!pool) return Error{format_text(kNotLoaded, {call.db})};
  pool->close();
  return std::string("true");
}

// Both callbacks share the one bridge and keep it alive. Commands that arrive before the set-up
// has run are answered with kNotStarted.
ServiceDescription sql_service(EnvLookup env) {
  auto bridge = std::make_shared<SqlBridge>(std::move(env));
  return {.name = "sql",
          .commands = [bridge](CommandRouter& router) { bridge->add_commands(router); },
          .setup = [bridge]() -> Result<void> { return bridge->start(); },
          .on_event = {},
          .on_window_ready = {},
          .on_window_event = {}};
}

}  // namespace kithra::sql
