/*
 * Runs a database session on its own thread, fed through a queue that the thread and the
 * `Connection` own jointly.
 */
#include "connection.h"

#include <system_error>

#include "sql_texts.h"

namespace kithra::sql {

Result<std::shared_ptr<Connection>> Connection::start(std::string path, SessionSettings settings, uint64_t id,
                                                      Clock::time_point now) {
  // `make_shared` cannot reach the private constructor.
  std::shared_ptr<Connection> connection(new Connection(id, now));
  connection->last_used = now;
  try {
    connection->thread_ = std::thread(run, connection->queue_, std::move(path), settings, id);
  } catch (const std::system_error& e) {
    return database_error(std::string("cannot start a connection thread: ") + e.what());
  }
  return connection;
}

Connection::~Connection() {
  {
    std::lock_guard lock(queue_->mutex);
    queue_->stopping = true;
  }
  queue_->ready.notify_one();
  if (!thread_.joinable()) return;
  // A thread cannot join itself. When a task drops the last reference, the thread is detached and
  // goes on with its own share of the queue.
  if (thread_.get_id() == std::this_thread::get_id())
    thread_.detach();
  else
    thread_.join();
}

void Connection::post(Task task) {
  {
    std::lock_guard lock(queue_->mutex);
    queue_->tasks.push_back(std::move(task));
  }
  queue_->ready.notify_one();
}

void Connection::run(std::shared_ptr<Queue> queue, std::string path, SessionSettings settings, uint64_t id) {
  Session session(std::move(path), settings, id);
  std::unique_lock lock(queue->mutex);
  for (;;) {
    queue->ready.wait(lock, [&] { return queue->stopping || !queue->tasks.empty(); });
    // Reached with no tasks only when stopping, so tasks still queued at that point run first.
    if (queue->tasks.empty()) return;  // the session closes the database here, on this thread
    Task task = std::move(queue->tasks.front());
    queue->tasks.pop_front();
    lock.unlock();
    task(session);
    task = nullptr;  // may destroy this connection's object: done before the lock is taken again
    lock.lock();
  }
}

}  // namespace kithra::sql
