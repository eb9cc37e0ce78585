#include "frontend/worker_pool.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace gemtide {

namespace {

// Linux keeps a niceness per thread. Failing, the worker only keeps its creator's.
void BeNicer(int by) {
  const auto self = static_cast<id_t>(::gettid());
  errno = 0;
  const int now = ::getpriority(PRIO_PROCESS, self);
  if (errno == 0) (void)::setpriority(PRIO_PROCESS, self, std::min(now + by, 19));
}

}  // namespace

WorkerPool::WorkerPool(unsigned threads, std::chrono::milliseconds idle, Priority priority)
    : most_(threads), idle_(idle), priority_(priority) {}

WorkerPool::~WorkerPool() {
  // Every thread is told first, so none picks up a job while the others are being joined.
  for (Worker& worker : workers_) worker.thread.request_stop();
  workers_.clear();
}

unsigned WorkerPool::SpareCores(unsigned most) {
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp(cores > 1 ? cores - 1 : 1u, 1u, std::max(most, 1u));
}

unsigned WorkerPool::Running() const {
  std::lock_guard lock(mutex_);
  return static_cast<unsigned>(std::ranges::count(workers_, false, &Worker::ended));
}

void WorkerPool::Post(std::function<void()> job) {
  if (most_ == 0) {
    job();
    return;
  }
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    // An ended thread has let the lock go for good: joining it here waits for nothing.
    workers_.remove_if([](const Worker& worker) { return worker.ended; });
    if (jobs_.size() > waiting_ && workers_.size() < most_) {
      Worker& worker = workers_.emplace_back();
      worker.thread = std::jthread([this, &worker](std::stop_token stop) { Work(stop, worker); });
    }
  }
  wake_.notify_one();
}

void WorkerPool::Work(std::stop_token stop, Worker& self) {
  if (priority_ == Priority::Background) BeNicer(kNicer);
  std::unique_lock lock(mutex_);
  for (;;) {
    ++waiting_;
    const bool woken = wake_.wait_for(lock, stop, idle_, [this] { return !jobs_.empty(); });
    --waiting_;
    if (stop.stop_requested()) return;
    if (!woken) {
      self.ended = true;
      return;
    }
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    job = nullptr;  // what it captured goes before the lock is taken again
    lock.lock();
  }
}

}  // namespace gemtide
