#pragma once
// One pooled connection: a session on a thread of its own that runs its tasks one at a time.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "../result.h"
#include "session.h"

namespace kithra::sql {

using Clock = std::chrono::steady_clock;

class Connection {
 public:
  using Task = std::function<void(Session&)>;

  // Starts the thread, which opens the database before it runs the first task.
  static Result<std::shared_ptr<Connection>> start(std::string path, SessionSettings settings, uint64_t id,
                                                   Clock::time_point now);
  // Runs the tasks already posted, closes the database on its own thread and ends the thread.
  // Destroyed by one of its own tasks, it lets the thread finish by itself.
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void post(Task task);

  uint64_t id() const { return id_; }
  Clock::time_point created() const { return created_; }
  Clock::time_point last_used = {};  // guarded by the pool

 private:
  struct Queue {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<Task> tasks;
    bool stopping = false;
  };
  Connection(uint64_t id, Clock::time_point now) : id_(id), created_(now) {}
  static void run(std::shared_ptr<Queue> queue, std::string path, SessionSettings settings, uint64_t id);

  uint64_t id_;
  Clock::time_point created_;
  // Shared with the thread, which may outlive this object (see the destructor).
  std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
  std::thread thread_;
};

}  // namespace kithra::sql
