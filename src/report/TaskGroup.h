// A few jobs of one report on threads of their own, so that writing the large files (CSV, KML,
// GPX) overlaps with reading and checking the run. A job's exception is kept and rethrown by
// join(); leaving the scope early (an exception on the calling thread) tells the jobs to stop and
// waits for them.
#pragma once

#include <atomic>
#include <deque>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

namespace vantrix::report {

class TaskGroup {
 public:
  TaskGroup() = default;
  TaskGroup(const TaskGroup&) = delete;
  TaskGroup& operator=(const TaskGroup&) = delete;
  ~TaskGroup() {
    stop_ = true;
    wait();
  }

  // Runs `job` on a new thread; the job should return early once stopRequested() is true.
  void run(std::function<void()> job) {
    errors_.emplace_back();
    std::exception_ptr* error = &errors_.back();
    threads_.emplace_back([job = std::move(job), error, this] {
      try {
        job();
      } catch (...) {
        *error = std::current_exception();
        stop_ = true;
      }
    });
  }
  bool stopRequested() const { return stop_.load(std::memory_order_relaxed); }
  const std::atomic<bool>& stopFlag() const { return stop_; }

  // Waits for every job; rethrows the first job's exception, if any.
  void join() {
    wait();
    for (const std::exception_ptr& error : errors_) {
      if (error) std::rethrow_exception(error);
    }
  }

 private:
  void wait() {
    for (std::thread& thread : threads_) {
      if (thread.joinable()) thread.join();
    }
  }

  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
  std::deque<std::exception_ptr> errors_;  // stable addresses while jobs run
};

}  // namespace vantrix::report
