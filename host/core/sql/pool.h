#pragma once
// The connections to one database file: opened on demand up to a limit, handed out to waiting
// requests in arrival order, tested before each hand-out, and closed when idle or old.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../result.h"
#include "connection.h"

namespace kithra::sql {

struct PoolSettings {
  size_t max_connections = 10;
  std::chrono::milliseconds busy_timeout{5000};
  size_t statement_cache = 100;
  std::chrono::milliseconds acquire_timeout{30'000};
  std::chrono::milliseconds idle_timeout{std::chrono::minutes(10)};
  std::chrono::milliseconds max_lifetime{std::chrono::minutes(30)};
  std::function<Clock::time_point()> clock;  // empty: the steady clock; tests move their own
};

class Pool : public std::enable_shared_from_this<Pool> {
 public:
  // Runs on a connection's thread; its answer goes to `Done`.
  using Work = std::function<Result<std::string>(Session&)>;
  // Called exactly once per submitted work, from some thread of the pool.
  using Done = std::function<void(Result<std::string>)>;

  // Makes the first connection (creating the file when missing) and runs `first` on it; the
  // pool exists only if both succeed.
  static Result<std::shared_ptr<Pool>> open(std::string path, PoolSettings settings, const Work& first);
  // Fails the requests still waiting with the pool-closed text. Connections in use close when
  // their work is done.
  ~Pool();
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  void submit(Work work, Done done);
  // submit, then wait for the answer.
  Result<std::string> run(Work work);
  // Refuses new requests and fails the waiting ones; returns once every connection is closed,
  // after those in use have been returned.
  void close();

  // One round of upkeep: waiting requests past their time fail, idle or old connections close.
  // A thread of the pool runs it when something falls due; tests call it after moving the clock.
  void maintain();

  struct Stats {
    size_t open = 0;  // idle + in use
    size_t idle = 0;
    size_t waiting = 0;
    uint64_t opened = 0;  // connections made so far
  };
  Stats stats() const;

 private:
  struct Waiter {
    Work work;
    Done done;
    Clock::time_point deadline;
  };
  // What a locked section decided; carried out after the lock is released.
  struct Outbox {
    std::vector<std::pair<std::shared_ptr<Connection>, Waiter>> starts;
    std::vector<std::pair<Done, Error>> failures;
    std::vector<std::shared_ptr<Connection>> dropped;
    void deliver(Pool& pool);
  };

  Pool(std::string path, PoolSettings settings);
  Clock::time_point now() const { return settings_.clock ? settings_.clock() : Clock::now(); }
  bool expired(const Connection& c, Clock::time_point now) const;
  std::shared_ptr<Connection> take_idle_locked(Clock::time_point now, Outbox& out);
  Result<std::shared_ptr<Connection>> connect_locked(Clock::time_point now);
  void serve_waiters_locked(Clock::time_point now, Outbox& out);
  void wake_upkeep_locked(Clock::time_point due);
  std::optional<Clock::time_point> next_due_locked() const;
  void start(std::shared_ptr<Connection> connection, Work work, Done done);
  void release(const std::shared_ptr<Connection>& connection, bool healthy);
  void upkeep();

  const std::string path_;
  const PoolSettings settings_;

  mutable std::mutex mutex_;
  std::condition_variable upkeep_wake_;
  std::condition_variable returned_;
  std::vector<std::shared_ptr<Connection>> idle_;  // most recently used last
  std::vector<std::shared_ptr<Connection>> retired_;
  std::deque<Waiter> waiters_;
  size_t open_ = 0;
  uint64_t opened_ = 0;
  bool closed_ = false;
  bool stopping_ = false;
  Clock::time_point upkeep_sleeps_until_ = Clock::time_point::min();
  std::thread upkeep_thread_;
};

}  // namespace kithra::sql
