/*
 * Shares a limited number of connections among requests. `submit` queues a request, and it is
 * matched with an idle or new connection under the mutex; `start` then runs it on that
 * connection's thread, and `release` puts the connection back and serves the next waiter. An
 * upkeep thread times out waiters and drops old connections. Whatever calls outside code or closes
 * a connection is gathered in an `Outbox` under the lock and carried out by `deliver` after it is
 * released.
 */
#include "pool.h"

#include <future>

#include "sql_texts.h"

namespace kithra::sql {

namespace {

SessionSettings session_settings(const PoolSettings& s, bool create) {
  return {.busy_timeout = s.busy_timeout, .statement_cache = s.statement_cache, .create = create};
}

}  // namespace

// Call it without the mutex: a `done` callback may submit again, and dropping a connection can
// wait for its thread.
void Pool::Outbox::deliver(Pool& pool) {
  dropped.clear();  // closes them; none of them is in use
  for (auto& [done, error] : failures) done(std::move(error));
  for (auto& [connection, waiter] : starts)
    pool.start(std::move(connection), std::move(waiter.work), std::move(waiter.done));
}

Pool::Pool(std::string path, PoolSettings settings) : path_(std::move(path)), settings_(std::move(settings)) {}

// Blocks until the first connection has been checked and `first`, if given, has run, so a database
// that cannot be used fails here. Only this connection is started with `create` set; later ones
// expect the database to exist.
Result<std::shared_ptr<Pool>> Pool::open(std::string path, PoolSettings settings, const Work& first) {
  std::shared_ptr<Pool> pool(new Pool(std::move(path), std::move(settings)));
  const auto now = pool->now();
  auto connection = Connection::start(pool->path_, session_settings(pool->settings_, true), ++pool->opened_, now);
  if (!connection) return Error{connection.error()};

  std::promise<Result<std::string>> answered;
  (*connection)->post([&](Session& session) {
    auto healthy = session.check();
    answered.set_value(!healthy ? Result<std::string>(Error{healthy.error()})
                       : first  ? first(session)
                                : Result<std::string>(std::string()));
  });
  // The task holds references to locals of this function, so it must not return before the answer
  // is in.
  if (auto ready = answered.get_future().get(); !ready) return Error{ready.error()};

  pool->idle_.push_back(std::move(*connection));
  pool->open_ = 1;
  try {
    pool->upkeep_thread_ = std::thread(&Pool::upkeep, pool.get());
  } catch (const std::system_error& e) {
    return database_error(std::string("cannot start the pool's upkeep thread: ") + e.what());
  }
  return pool;
}

Pool::~Pool() {
  Outbox out;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    closed_ = true;
    for (auto& w : waiters_) out.failures.emplace_back(std::move(w.done), Error{std::string(kPoolClosed)});
    waiters_.clear();
    out.dropped = std::move(idle_);
    for (auto& c : retired_) out.dropped.push_back(std::move(c));
  }
  upkeep_wake_.notify_all();
  // The upkeep thread works through a plain pointer to this pool, so it has to end before the
  // members go.
  if (upkeep_thread_.joinable()) upkeep_thread_.join();
  out.deliver(*this);
}

bool Pool::expired(const Connection& c, Clock::time_point now) const {
  return now - c.last_used >= settings_.idle_timeout || now - c.created() >= settings_.max_lifetime;
}

std::shared_ptr<Connection> Pool::take_idle_locked(Clock::time_point now, Outbox& out) {
  // The most recently used first: sequential calls keep one warm connection and its statements.
  while (!idle_.empty()) {
    auto c = std::move(idle_.back());
    idle_.pop_back();
    if (!expired(*c, now)) return c;
    // The slot is free from here on, even though the connection is closed only later, in
    // `deliver`.
    --open_;
    out.dropped.push_back(std::move(c));
  }
  return nullptr;
}

Result<std::shared_ptr<Connection>> Pool::connect_locked(Clock::time_point now) {
  // The number is taken only on success, so a failed start uses up neither an id nor a slot.
  // Success means that the thread started; the database is opened on that thread.
  auto c = Connection::start(path_, session_settings(settings_, false), opened_ + 1, now);
  if (c) {
    ++opened_;
    ++open_;
  }
  return c;
}

void Pool::serve_waiters_locked(Clock::time_point now, Outbox& out) {
  while (!closed_ && !waiters_.empty()) {
    auto c = take_idle_locked(now, out);
    if (!c) {
      // All slots are in use: the waiters stay queued until `release` or a timeout.
      if (open_ >= settings_.max_connections) return;
      auto made = connect_locked(now);
      if (!made) {
        // Only the first waiter gets this error; the loop goes on and tries again for the next.
        out.failures.emplace_back(std::move(waiters_.front().done), Error{made.error()});
        waiters_.pop_front();
        continue;
      }
      c = std::move(*made);
    }
    out.starts.emplace_back(std::move(c), std::move(waiters_.front()));
    waiters_.pop_front();
  }
}

void Pool::submit(Work work, Done done) {
  Outbox out;
  {
    std::lock_guard lock(mutex_);
    if (closed_) {
      out.failures.emplace_back(std::move(done), Error{std::string(kPoolClosed)});
    } else {
      const auto now = this->now();
      // Even with an idle connection at hand the request joins the end of the queue, so it cannot
      // overtake earlier ones.
      waiters_.push_back({std::move(work), std::move(done), now + settings_.acquire_timeout});
      serve_waiters_locked(now, out);
      if (!waiters_.empty()) wake_upkeep_locked(waiters_.back().deadline);
    }
  }
  out.deliver(*this);
}

// Blocks the calling thread. Called from inside a work, it holds one connection while waiting for
// another, so with `max_connections` at 1 it can only fail.
Result<std::string> Pool::run(Work work) {
  std::promise<Result<std::string>> answered;
  auto answer = answered.get_future();
  submit(std::move(work), [&answered](Result<std::string> r) { answered.set_value(std::move(r)); });
  return answer.get();
}

void Pool::start(std::shared_ptr<Connection> connection, Work work, Done done) {
  // Taken first because `connection` is moved into the task. That keeps the connection alive while
  // it works, whereas the weak pointer lets the pool go away meanwhile.
  auto* c = connection.get();
  c->post([pool = weak_from_this(), connection = std::move(connection), work = std::move(work),
           done = std::move(done)](Session& session) mutable {
    auto healthy = session.check();
    auto answer = healthy ? work(session) : Result<std::string>(Error{healthy.error()});
    // Back into the pool before answering, so that the caller's next request finds it free.
    if (auto p = pool.lock()) p->release(connection, healthy.ok());
    connection.reset();
    done(std::move(answer));
  });
}

void Pool::release(const std::shared_ptr<Connection>& connection, bool healthy) {
  Outbox out;
  {
    std::lock_guard lock(mutex_);
    const auto now = this->now();
    connection->last_used = now;
    // Once the pool is closed, age no longer matters: a healthy connection goes to `idle_`, where
    // `close` collects it.
    if (!healthy || (!closed_ && now - connection->created() >= settings_.max_lifetime)) {
      --open_;
      retired_.push_back(connection);
      // The earliest possible time makes the upkeep thread drop the retired connection without
      // delay.
      wake_upkeep_locked(Clock::time_point::min());
    } else {
      idle_.push_back(connection);
      wake_upkeep_locked(connection->last_used + settings_.idle_timeout);
    }
    if (closed_) returned_.notify_all();
    serve_waiters_locked(now, out);
  }
  out.deliver(*this);
}

// Refuses new requests, fails the waiting ones and lets running work finish. Called from inside a
// work it would wait for its own connection.
void Pool::close() {
  Outbox out;
  {
    std::unique_lock lock(mutex_);
    closed_ = true;
    for (auto& w : waiters_) out.failures.emplace_back(std::move(w.done), Error{std::string(kPoolClosed)});
    waiters_.clear();
  }
  out.deliver(*this);
  std::unique_lock lock(mutex_);
  // Equal counts mean that no connection is out on work; unhealthy ones have already left `open_`.
  returned_.wait(lock, [this] { return open_ == idle_.size(); });
  auto closing = std::move(idle_);
  idle_.clear();
  open_ = 0;
  // The threads joined next may still be running a `done` callback that needs the mutex, so
  // holding it here could deadlock.
  lock.unlock();
  closing.clear();  // joins each connection's thread, which closes its database
}

void Pool::wake_upkeep_locked(Clock::time_point due) {
  // Wakes the thread only if it would sleep past `due`: sleeping until 12:00, it is woken for
  // 11:00 but not for 13:00.
  if (due < upkeep_sleeps_until_) upkeep_wake_.notify_one();
}

std::optional<Clock::time_point> Pool::next_due_locked() const {
  std::optional<Clock::time_point> due;
  auto consider = [&](Clock::time_point t) {
    if (!due || t < *due) due = t;
  };
  if (!retired_.empty()) consider(Clock::time_point::min());
  // One timeout for all, so the first waiter is always the first to run out of time.
  if (!waiters_.empty()) consider(waiters_.front().deadline);
  // After closing, `maintain` leaves idle connections alone, so counting them here would keep the
  // thread looping on a time already past.
  if (!closed_) {
    for (const auto& c : idle_)
      consider(std::min(c->last_used + settings_.idle_timeout, c->created() + settings_.max_lifetime));
  }
  return due;
}

void Pool::maintain() {
  Outbox out;
  {
    std::lock_guard lock(mutex_);
    const auto now = this->now();
    while (!waiters_.empty() && waiters_.front().deadline <= now) {
      out.failures.emplace_back(std::move(waiters_.front().done), Error{std::string(kPoolTimedOut)});
      waiters_.pop_front();
    }
    if (!closed_) {
      std::erase_if(idle_, [&](std::shared_ptr<Connection>& c) {
        if (!expired(*c, now)) return false;
        --open_;
        out.dropped.push_back(std::move(c));
        return true;
      });
    }
    for (auto& c : retired_) out.dropped.push_back(std::move(c));
    retired_.clear();
  }
  out.deliver(*this);
}

void Pool::upkeep() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    const auto due = next_due_locked();
    const auto now = this->now();
    if (!due) {
      upkeep_sleeps_until_ = Clock::time_point::max();
      // With nothing due it sleeps until notified. A spurious wake-up is harmless, as `maintain`
      // checks the times itself.
      upkeep_wake_.wait(lock);
    } else if (*due > now) {
      upkeep_sleeps_until_ = *due;
      upkeep_wake_.wait_for(lock, *due - now);
    }
    upkeep_sleeps_until_ = Clock::time_point::min();  // awake: it looks at everything again anyway
    if (stopping_) return;
    // `maintain` takes the mutex itself and then runs callbacks without it.
    lock.unlock();
    maintain();
    lock.lock();
  }
}

Pool::Stats Pool::stats() const {
  std::lock_guard lock(mutex_);
  return {.open = open_, .idle = idle_.size(), .waiting = waiters_.size(), .opened = opened_};
}

}  // namespace kithra::sql
