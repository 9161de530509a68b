#pragma once
// One thread that runs posted jobs in order. Blocking work (the system keyring, for one) runs
// here instead of on the thread that took the command.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace kithra {

class SerialWorker {
 public:
  SerialWorker();
  ~SerialWorker();  // finishes the queued jobs, then joins
  SerialWorker(const SerialWorker&) = delete;
  SerialWorker& operator=(const SerialWorker&) = delete;

  void post(std::function<void()> job);

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace kithra
