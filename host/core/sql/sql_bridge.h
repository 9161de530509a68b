#pragma once
// The SQL bridge: the commands plugin:sql|load, |execute, |select and |close, which let the
// interface run plain SQL on local SQLite databases. It knows nothing of the schema.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "../ipc/command_router.h"
#include "../paths.h"
#include "../services.h"
#include "../task_pool.h"
#include "db_instances.h"
#include "pool.h"
#include "statements.h"

namespace kithra::sql {

enum class Command { Load, Execute, Select, Close };

class SqlBridge : public std::enable_shared_from_this<SqlBridge> {
 public:
  using Done = std::function<void(Result<std::string>)>;

  explicit SqlBridge(EnvLookup env, PoolSettings settings = {});
  ~SqlBridge();

  // The service's set-up: starts the worker threads that run the commands.
  Result<void> start(size_t workers = 4);
  // Adds "plugin:sql|<command>" for the four commands.
  void add_commands(CommandRouter& router);

  // Runs a command on a worker thread; `done` gets the answer as JSON text or the error text,
  // exactly once, on some other thread. A select writes its rows in `form`.
  void invoke(Command command, std::string payload, bool binary, RowForm form, Done done);
  // The same without the workers: runs on the calling thread (statements still on their
  // connection's thread) and waits for the answer.
  Result<std::string> call(Command command, std::string_view payload, RowForm form = RowForm::Objects);

  // Parsed arguments of one call. A document is shared with the connection that runs it.
  struct Call;

 private:
  void run(Command command, std::string_view payload, bool binary, RowForm form, Done done);
  Result<std::string> load(const Call& call);
  void query(std::shared_ptr<Call> call, RowForm form, Done done);
  Result<std::string> close(const Call& call);

  EnvLookup env_;
  PoolSettings settings_;
  DbInstances instances_;
  std::unique_ptr<TaskPool> workers_;  // declared last: it stops first, while the rest still exists
  std::atomic<bool> running_ = false;
};

const char* command_name(Command command);

// The two steps of a call apart from the bridge's threads, pools and files. Parses a call's
// arguments as the bridge does (raw bytes refused), without touching any database.
Result<std::shared_ptr<SqlBridge::Call>> parse_call(Command command, std::string_view payload, bool binary);
// Runs a parsed execute or select on one session: the work a connection does for the call.
Result<std::string> run_query(const SqlBridge::Call& call, Session& session, RowForm form);

// The bridge as a host service named "sql".
ServiceDescription sql_service(EnvLookup env);

}  // namespace kithra::sql
