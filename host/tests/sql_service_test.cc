// The bridge as a host service: its place among the services, its four commands on the router,
// answered once each from a worker thread, however many overlap.
#include <gtest/gtest.h>

#include <condition_variable>
#include <thread>

#include "core/app.h"
#include "sql_fixture.h"

namespace kithra {
namespace {

using testing::args;

// Shared with the responders, so that a test may end while the last one is still returning.
struct Collected : std::enable_shared_from_this<Collected> {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<InvokeResponse> answers;
  // Filled under the same lock as answers, so threads[i] is the thread that delivered answers[i].
  std::vector<std::thread::id> threads;
  Responder responder() {
    // Holds a reference to the collector, so it must be created with make_shared before a
    // responder is asked for.
    return [self = shared_from_this(), this](InvokeResponse r) {
      std::lock_guard lock(mutex);
      answers.push_back(std::move(r));
      threads.push_back(std::this_thread::get_id());
      changed.notify_all();
    };
  }
  void wait_for(size_t n) {
    std::unique_lock lock(mutex);
    // The predicate is checked before sleeping, so an answer that came in before this call is not
    // missed. It accepts more than n, so a test that needs an exact count must check it
    // separately.
    changed.wait(lock, [&] { return answers.size() >= n; });
  }
};

InvokeRequest request(std::string command, std::string payload, bool binary = false) {
  return {.command = std::move(command),
          .window_label = "main",
          .webview_label = "main",
          .origin = "kithra://localhost",
          .payload = std::move(payload),
          .binary = binary};
}

struct ServiceFixture : ::testing::Test {
  // Declared before app so that the folder is still there while the app is being destroyed.
  testing::TempFolder temp;
  std::unique_ptr<App> app =
      std::make_unique<App>(app_config(), AssetTable({}), testing::env_of({{"XDG_DATA_HOME", temp.path().string()}}));
};

TEST_F(ServiceFixture, TheBridgeIsTheFirstServiceAndNamedSql) {
  const auto& services = app->services().services();
  ASSERT_EQ(services.size(), 2u);
  EXPECT_EQ(services[0].name, "sql");
  EXPECT_EQ(services[1].name, "window-state");
}

TEST_F(ServiceFixture, BeforeItsSetUpEveryCommandIsAnsweredWithAnError) {
  auto c = std::make_shared<Collected>();
  // setup_all() is deliberately not called. Execute and select get no query here, yet the expected
  // error is the same for all four, so the running check has to come before the arguments are
  // read.
  for (const char* cmd : {"plugin:sql|load", "plugin:sql|execute", "plugin:sql|select", "plugin:sql|close"}) {
    app->router().dispatch(request(cmd, args("sqlite:kithra.db")), c->responder());
  }
  c->wait_for(4);
  for (const auto& a : c->answers) EXPECT_EQ(a.body, R"("the SQL bridge is not running")");
}

TEST_F(ServiceFixture, CommandsAreAnsweredOnceFromAnotherThread) {
  ASSERT_TRUE(app->services().setup_all());
  auto c = std::make_shared<Collected>();
  const auto& router = app->router();
  router.dispatch(request("plugin:sql|load", args("sqlite:kithra.db")), c->responder());
  c->wait_for(1);
  EXPECT_TRUE(c->answers[0].ok);
  EXPECT_EQ(c->answers[0].body, R"("sqlite:kithra.db")");
  EXPECT_NE(c->threads[0], std::this_thread::get_id());
  // The table must exist before the burst below, whose requests may run in any order.
  router.dispatch(request("plugin:sql|execute", args("sqlite:kithra.db", "CREATE TABLE t (x)", "[]")), c->responder());
  c->wait_for(2);

  // Twenty at once: inserts, selects and failures, each answered exactly once.
  const size_t before = c->answers.size();
  // The remainders give ten inserts (even i), five counts (1, 5, 9, 13, 17) and five selects on a
  // database that was never loaded (3, 7, 11, 15, 19).
  for (int i = 0; i < 20; ++i) {
    if (i % 4 == 3)
      router.dispatch(request("plugin:sql|select", args("sqlite:nope.db", "SELECT 1", "[]")), c->responder());
    else if (i % 2)
      router.dispatch(request("plugin:sql|select", args("sqlite:kithra.db", "SELECT COUNT(*) AS n FROM t", "[]")),
                      c->responder());
    else
      router.dispatch(request("plugin:sql|execute", args("sqlite:kithra.db", "INSERT INTO t VALUES (?)", "[1]")),
                      c->responder());
  }
  c->wait_for(before + 20);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // room for a wrong second answer
  // Taken because an unexpected extra answer could still be arriving while the lists are read.
  std::lock_guard lock(c->mutex);
  // wait_for is satisfied by 20 or more answers, so this equality is what catches a request
  // answered twice.
  ASSERT_EQ(c->answers.size(), before + 20);
  int failures = 0;
  for (size_t i = before; i < c->answers.size(); ++i) {
    // Answers may arrive in any order, so failures are counted and checked by their text rather
    // than by position.
    if (!c->answers[i].ok) {
      ++failures;
      EXPECT_EQ(c->answers[i].body, R"("database sqlite:nope.db not loaded")");
    }
    EXPECT_NE(c->threads[i], std::this_thread::get_id());
  }
  EXPECT_EQ(failures, 5);
}

TEST_F(ServiceFixture, RawBytesAreNotArguments) {
  ASSERT_TRUE(app->services().setup_all());
  auto c = std::make_shared<Collected>();
  // The last argument marks the payload as binary. The refusal still names the db argument, and
  // the command without its plugin prefix.
  app->router().dispatch(request("plugin:sql|load", "\x01\x02", true), c->responder());
  c->wait_for(1);
  EXPECT_FALSE(c->answers[0].ok);
  EXPECT_EQ(c->answers[0].body, R"("invalid args `db` for command `load`: expected JSON arguments, found raw bytes")");
}

// Where the transport takes rows as tables, a select answers tables and says so; nothing else does.
TEST_F(ServiceFixture, OnlyASelectAnswersTablesWhenTheTransportTakesThem) {
  ASSERT_TRUE(app->services().setup_all());
  auto c = std::make_shared<Collected>();
  // Works on its own copy of the request and returns it with the flag set, so flagged and plain
  // requests can sit side by side in the list.
  auto tables = [](InvokeRequest r) {
    r.rows_as_tables = true;
    return r;
  };
  const auto& router = app->router();
  router.dispatch(request("plugin:sql|load", args("sqlite:kithra.db")), c->responder());
  c->wait_for(1);
  // The four cases are a flagged select, the same select unflagged, a flagged execute and a
  // flagged select that fails. Only the first may come back marked as tables: one row with n = 1
  // is then a list of columns and a list of rows, instead of one object per row. An execute keeps
  // its pair of numbers and an error keeps its plain text.
  struct Case {
    InvokeRequest request;
    const char* body;
    bool as_tables;
  } cases[] = {
      {tables(request("plugin:sql|select", args("sqlite:kithra.db", "SELECT 1 AS n", "[]"))),
       R"([{"columns":["n"],"rows":[[1]]}])", true},
      {request("plugin:sql|select", args("sqlite:kithra.db", "SELECT 1 AS n", "[]")), R"([{"n":1}])", false},
      {tables(request("plugin:sql|execute", args("sqlite:kithra.db", "SELECT 1 AS n", "[]"))), "[0,0]", false},
      {tables(request("plugin:sql|select", args("sqlite:kithra.db", "SELECT * FROM nope", "[]"))),
       R"("error returned from database: no such table: nope")", false},
  };
  for (const auto& one : cases) {
    // Requests go out one at a time, so the answer at this index belongs to the case just sent.
    const size_t before = c->answers.size();
    router.dispatch(one.request, c->responder());
    c->wait_for(before + 1);
    std::lock_guard lock(c->mutex);
    EXPECT_EQ(c->answers[before].body, one.body);
    EXPECT_EQ(c->answers[before].rows_as_tables, one.as_tables) << one.body;
  }
}

}  // namespace
}  // namespace kithra
