// A few threads for slow work that needs no window: rasterising art, synthesising sounds.
// Jobs start in the order posted; each one hands its result back through a future. A thread
// starts when a job finds none free, and ends when it has waited `idle` without one, so that a
// game at play holds no threads (nor their stacks) for art made once at the start. Work that no
// frame waits for runs in the background: on a busy machine a frame takes the core.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <type_traits>

namespace gemtide {

class WorkerPool {
 public:
  enum class Priority {
    Normal,      // the submitting thread's: what a frame may wait for
    Background,  // kNicer than that: what no frame waits for
  };
  // At most `threads` at once. No threads: each job runs at once, on the thread that submits it.
  explicit WorkerPool(unsigned threads, std::chrono::milliseconds idle = kIdle,
                      Priority priority = Priority::Normal);
  // Jobs not started yet are dropped, so whatever waits on them must be gone first; the
  // running ones are finished.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  template <class Job>
  std::future<std::invoke_result_t<Job&>> Submit(Job job) {
    using Out = std::invoke_result_t<Job&>;
    auto task = std::make_shared<std::packaged_task<Out()>>(std::move(job));
    std::future<Out> result = task->get_future();
    Post([task] { (*task)(); });
    return result;
  }

  unsigned threads() const { return most_; }  // the most that run at once
  unsigned Running() const;                   // the threads started and not ended yet

  static constexpr std::chrono::milliseconds kIdle{2000};
  // How much nicer than the submitting thread background workers are: a contended core goes
  // to the frame about nine times in ten.
  static constexpr int kNicer = 10;

  // One less than the machine's cores, at least one and at most `most`.
  static unsigned SpareCores(unsigned most);

 private:
  struct Worker {
    std::jthread thread;
    bool ended = false;  // it returned for want of work, and may be joined
  };

  void Post(std::function<void()> job);
  void Work(std::stop_token stop, Worker& self);

  mutable std::mutex mutex_;
  std::condition_variable_any wake_;
  std::deque<std::function<void()>> jobs_;
  unsigned most_;
  std::chrono::milliseconds idle_;
  Priority priority_;
  size_t waiting_ = 0;         // threads waiting for a job
  std::list<Worker> workers_;  // last, so they are stopped before the queue goes
};

}  // namespace gemtide
