// A few threads for slow work that needs no window: rasterising art, synthesising sounds.
// Jobs start in the order posted; each one hands its result back through a future.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <vector>

namespace gemtide {

class WorkerPool {
 public:
  // No threads: each job runs at once, on the thread that submits it.
  explicit WorkerPool(unsigned threads);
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

  unsigned threads() const { return static_cast<unsigned>(threads_.size()); }

  // One less than the machine's cores, at least one and at most `most`.
  static unsigned SpareCores(unsigned most);

 private:
  void Post(std::function<void()> job);
  void Work(std::stop_token stop);

  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::jthread> threads_;  // last, so they are stopped before the queue goes
};

}  // namespace gemtide
