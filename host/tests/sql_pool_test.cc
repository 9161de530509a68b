// The pool's limits: how many connections, who waits and for how long, which connections close,
// and what a closed pool answers-> Time is a clock the tests move, so nothing sleeps for minutes.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>

#include "core/sql/pool.h"
#include "core/sql/statements.h"
#include "sql_fixture.h"

namespace kithra {
namespace {

using namespace std::chrono_literals;
using sql::Clock;
using sql::Pool;
using sql::PoolSettings;
using sql::Session;

// A clock that stands still until the test moves it.
struct TestClock {
  // Shared with the function from fn(), so a pool sees every later advance and can still read the
  // count after this struct is gone. It is atomic because the test may move it while another
  // thread reads it.
  std::shared_ptr<std::atomic<int64_t>> ms = std::make_shared<std::atomic<int64_t>>(0);
  Clock::time_point start = Clock::now();
  std::function<Clock::time_point()> fn() const {
    return [ms = ms, start = start] { return start + std::chrono::milliseconds(ms->load()); };
  }
  void advance(std::chrono::milliseconds d) { *ms += d.count(); }
};

// Work that holds its connection until the test lets it go.
struct Gate {
  std::promise<void> opened;
  // Initialised from opened, so it must be declared after it. A shared future lets several blocked
  // pieces of work wait for the one release.
  std::shared_future<void> open = opened.get_future().share();
  std::atomic<int> entered = 0;
  // The work points back at the gate, so a test must let it finish before the gate goes out of
  // scope. That is why the tests release the gate and then wait for the held answers.
  Pool::Work work(const std::string& answer = "held") {
    return [this, answer](Session&) -> Result<std::string> {
      // Counted before blocking, so a test that sees the count knows that this many connections
      // are taken.
      ++entered;
      open.wait();
      return answer;
    };
  }
  // Call it once per gate: a promise throws if its value is set a second time.
  void release() { opened.set_value(); }
};

// Collects answers of submitted work, in the order they arrive. Shared with the callbacks, so
// that a test may end while the last one is still returning.
struct Answers : std::enable_shared_from_this<Answers> {
  std::mutex mutex;
  std::vector<std::string> texts;
  // One promise per expected answer, so an instance can take at most 16 answers.
  std::vector<std::promise<void>> arrived{16};
  // The futures are all taken up front because get_future may be called only once per promise,
  // while wait() may be called many times.
  std::vector<std::shared_future<void>> arrivals = [this] {
    std::vector<std::shared_future<void>> f;
    for (auto& p : arrived) f.push_back(p.get_future().share());
    return f;
  }();
  Pool::Done done() {
    // Holding self keeps the object alive until the callback returns; shared_from_this needs the
    // object to be owned by a shared_ptr already.
    return [self = shared_from_this(), this](const Result<std::string>& r) {
      size_t n;
      {
        std::lock_guard lock(mutex);
        texts.push_back(testing::shown(r));
        // The position is read under the same lock as the push, so each answer fulfils its own
        // promise: the third text sets arrived[2].
        n = texts.size();
      }
      arrived[n - 1].set_value();
    };
  }
  void wait(size_t n) {
    // Promises are set outside the lock, so a later one may be ready before an earlier one.
    // Waiting for each in turn makes sure the first n texts are all there.
    for (size_t i = 0; i < n; ++i) arrivals[i].wait();
  }
};

Pool::Work answer(const std::string& text) {
  return [text](Session&) -> Result<std::string> { return text; };
}

// Answers with the session's id, so that two runs can be compared to see whether they got the same
// connection.
Pool::Work connection_id() {
  return [](Session& s) -> Result<std::string> { return std::to_string(s.id()); };
}

struct PoolFixture : ::testing::Test {
  testing::TempFolder temp;
  std::string path = (temp.path() / "pool.db").string();
  TestClock clock;

  std::shared_ptr<Pool> open(PoolSettings s = {}) {
    // Replaces whatever clock the settings carried, so the pool's time limits follow the test's
    // clock.
    s.clock = clock.fn();
    auto pool = Pool::open(path, std::move(s), nullptr);
    EXPECT_TRUE(pool) << pool.error();
    return *pool;
  }
};

TEST_F(PoolFixture, OpensConnectionsOnDemandUpToItsLimitAndQueuesTheRest) {
  auto pool = open({.max_connections = 3});
  EXPECT_EQ(pool->stats().open, 1u);  // the one load made
  Gate gate;
  auto answers = std::make_shared<Answers>();
  // With a limit of 3, the first three block on the gate and w3 and w4 have to queue.
  for (int i = 0; i < 5; ++i) pool->submit(gate.work("w" + std::to_string(i)), answers->done());
  while (gate.entered < 3) std::this_thread::yield();
  auto stats = pool->stats();
  EXPECT_EQ(stats.open, 3u);
  EXPECT_EQ(stats.waiting, 2u);
  gate.release();
  answers->wait(5);
  // opened counts every connection ever made, so 3 here shows that the two queued requests reused
  // existing connections.
  EXPECT_EQ(pool->stats().opened, 3u);
  EXPECT_EQ(pool->stats().idle, 3u);
}

TEST_F(PoolFixture, WaitingRequestsAreServedInArrivalOrder) {
  auto pool = open({.max_connections = 1});
  Gate gate;
  auto answers = std::make_shared<Answers>();
  // With a single connection held, the next four requests must queue, and the order of the answers
  // is the order in which they were served.
  pool->submit(gate.work(), answers->done());
  while (gate.entered < 1) std::this_thread::yield();
  for (const char* name : {"a", "b", "c", "d"}) pool->submit(answer(name), answers->done());
  gate.release();
  answers->wait(5);
  EXPECT_EQ(answers->texts, (std::vector<std::string>{"held", "a", "b", "c", "d"}));
}

TEST_F(PoolFixture, ARequestWaitsThirtySecondsForAConnection) {
  auto pool = open({.max_connections = 1});
  Gate gate;
  auto answers = std::make_shared<Answers>();
  pool->submit(gate.work(), answers->done());
  while (gate.entered < 1) std::this_thread::yield();
  pool->submit(answer("late"), answers->done());
  // One millisecond short of the limit the request still waits; the next millisecond makes exactly
  // 30,000 and it fails. The queued request times out while the held one is unaffected.
  clock.advance(29'999ms);
  pool->maintain();
  EXPECT_EQ(pool->stats().waiting, 1u);
  clock.advance(1ms);
  pool->maintain();
  answers->wait(1);
  EXPECT_EQ(answers->texts[0], "error: pool timed out while waiting for an open connection");
  gate.release();
  answers->wait(2);
}

TEST_F(PoolFixture, SequentialCallsReuseOneConnection) {
  auto pool = open();
  auto first = pool->run(connection_id());
  for (int i = 0; i < 5; ++i) EXPECT_EQ(testing::shown(pool->run(connection_id())), testing::shown(first));
  EXPECT_EQ(pool->stats().opened, 1u);
}

TEST_F(PoolFixture, AnIdleConnectionClosesAfterTenMinutes) {
  auto pool = open();
  // The connection made at open counts as idle from the start: it survives 599 seconds and is
  // closed at 600, which leaves the pool with none.
  clock.advance(9min + 59s);
  pool->maintain();
  EXPECT_EQ(pool->stats().open, 1u);
  clock.advance(1s);
  pool->maintain();
  EXPECT_EQ(pool->stats().open, 0u);
  // The next request opens a new one.
  EXPECT_EQ(testing::shown(pool->run(answer("ok"))), "ok");
  EXPECT_EQ(pool->stats().opened, 2u);
}

TEST_F(PoolFixture, AConnectionIsNotHandedOutAfterThirtyMinutes) {
  auto pool = open();
  auto first = testing::shown(pool->run(connection_id()));
  // Used every five minutes, so never idle for long, it still goes at thirty.
  for (int i = 0; i < 5; ++i) {
    // Five rounds reach 25 minutes on the same connection, and the step after the loop reaches 30.
    // The gaps of five minutes stay below the ten-minute idle limit, so only age can retire it.
    // The test never calls maintain(), so the age has to be checked when a connection is handed
    // out.
    clock.advance(5min);
    EXPECT_EQ(testing::shown(pool->run(connection_id())), first);
  }
  clock.advance(5min);
  EXPECT_NE(testing::shown(pool->run(connection_id())), first);
  EXPECT_EQ(pool->stats().opened, 2u);
  EXPECT_EQ(pool->stats().open, 1u);
}

TEST_F(PoolFixture, CloseWaitsForConnectionsInUseAndFailsWaitingRequests) {
  auto pool = open({.max_connections = 1});
  Gate gate;
  auto answers = std::make_shared<Answers>();
  pool->submit(gate.work(), answers->done());
  while (gate.entered < 1) std::this_thread::yield();
  pool->submit(answer("queued"), answers->done());
  // close() blocks while a connection is in use, so it runs on another thread and leaves this one
  // free to open the gate.
  auto closing = std::async(std::launch::async, [&] { pool->close(); });
  answers->wait(1);
  EXPECT_EQ(answers->texts[0], "error: attempted to acquire a connection on a closed pool");
  EXPECT_EQ(closing.wait_for(50ms), std::future_status::timeout);  // the held connection is still out
  gate.release();
  closing.get();
  answers->wait(2);
  EXPECT_EQ(answers->texts[1], "held");
  EXPECT_EQ(pool->stats().open, 0u);
  EXPECT_EQ(testing::shown(pool->run(answer("x"))), "error: attempted to acquire a connection on a closed pool");
}

TEST_F(PoolFixture, ADroppedPoolAnswersItsWaitingRequests) {
  auto pool = open({.max_connections = 1});
  Gate gate;
  auto answers = std::make_shared<Answers>();
  pool->submit(gate.work(), answers->done());
  while (gate.entered < 1) std::this_thread::yield();
  pool->submit(answer("queued"), answers->done());
  // Unlike close(), dropping the last reference here must not wait for the held work, because the
  // gate is opened only afterwards on this same thread.
  pool.reset();
  answers->wait(1);
  EXPECT_EQ(answers->texts[0], "error: attempted to acquire a connection on a closed pool");
  gate.release();
  answers->wait(2);
  EXPECT_EQ(answers->texts[1], "held");
}

TEST_F(PoolFixture, ALockedDatabaseIsRetriedForTheBusyTimeoutThenReported) {
  auto pool = open({.busy_timeout = 100ms});
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
  // The table is committed on its own first, so the pool's connection can see it. BEGIN IMMEDIATE
  // then takes the write lock at once and keeps it until the COMMIT below.
  sqlite3_exec(raw, "CREATE TABLE t (x); BEGIN IMMEDIATE; INSERT INTO t VALUES (1)", nullptr, nullptr, nullptr);
  auto insert = [](Session& s) -> Result<std::string> {
    char* message = nullptr;
    int rc = sqlite3_exec(s.db(), "INSERT INTO t VALUES (2)", nullptr, nullptr, &message);
    // Copied before the free, because SQLite owns the message buffer. The message stays null on
    // success, and sqlite3_free accepts null.
    std::string text = message ? message : "ok";
    sqlite3_free(message);
    return rc == SQLITE_OK ? Result<std::string>(text) : Error{text};
  };
  EXPECT_EQ(testing::shown(pool->run(insert)), "error: database is locked");
  sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(raw);
  EXPECT_EQ(testing::shown(pool->run(insert)), "ok");
}

TEST_F(PoolFixture, EachConnectionKeepsAtMostItsLimitOfStatements) {
  // Runs one after another share a connection, so the sizes describe a single cache: 1, 2, then
  // still 2 when a third statement arrives. The last run repeats the first statement and must
  // answer correctly whether or not it was kept.
  auto pool = open({.statement_cache = 2});
  rapidjson::Document none;
  none.SetArray();
  auto run = [&](const char* sql) {
    return testing::shown(pool->run([&](Session& s) -> Result<std::string> {
      auto r = sql::select(s, sql, none);
      if (!r) return r;
      return *r + " cached:" + std::to_string(s.statements().size());
    }));
  };
  EXPECT_EQ(run("SELECT 1 AS a"), R"([{"a":1}] cached:1)");
  EXPECT_EQ(run("SELECT 2 AS a"), R"([{"a":2}] cached:2)");
  EXPECT_EQ(run("SELECT 3 AS a"), R"([{"a":3}] cached:2)");
  EXPECT_EQ(run("SELECT 1 AS a"), R"([{"a":1}] cached:2)");
}

TEST_F(PoolFixture, AFileThatCannotBeOpenedMakesNoPool) {
  // SQLite can create a missing database file but not a missing parent folder, so this open fails.
  auto pool = Pool::open((temp.path() / "missing" / "x.db").string(), {}, nullptr);
  ASSERT_FALSE(pool);
  EXPECT_EQ(pool.error(), "error returned from database: unable to open database file");
}

}  // namespace
}  // namespace kithra
