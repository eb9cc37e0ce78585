#include "frontend/worker_pool.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <latch>
#include <set>
#include <thread>
#include <vector>

namespace gemtide {
namespace {

TEST(WorkerPoolTest, EveryJobRunsOnceOnThePoolsThreadsAndHandsBackItsResult) {
  WorkerPool pool(4);
  ASSERT_EQ(pool.threads(), 4u);
  constexpr int kJobs = 200;
  std::vector<std::atomic<int>> runs(kJobs);
  std::vector<std::future<std::thread::id>> results;
  for (int i = 0; i < kJobs; ++i)
    results.push_back(pool.Submit([&runs, i] {
      ++runs[i];
      return std::this_thread::get_id();
    }));
  std::set<std::thread::id> threads;
  for (auto& result : results) threads.insert(result.get());
  for (int i = 0; i < kJobs; ++i) EXPECT_EQ(runs[i], 1) << "job " << i;
  EXPECT_FALSE(threads.contains(std::this_thread::get_id()));
  EXPECT_LE(threads.size(), 4u);
}

// A game at play makes no art: its threads end, and a later job starts one again.
TEST(WorkerPoolTest, ThreadsStartForJobsAndEndWhenIdle) {
  WorkerPool pool(3, std::chrono::milliseconds(5));
  EXPECT_EQ(pool.Running(), 0u) << "none before a job";
  std::latch running(3), hold(1);
  std::vector<std::future<void>> busy;
  for (int i = 0; i < 3; ++i)
    busy.push_back(pool.Submit([&] {
      running.count_down();
      hold.wait();
    }));
  running.wait();
  std::future<int> queued = pool.Submit([] { return 7; });
  EXPECT_EQ(pool.Running(), 3u) << "never more than the most";
  hold.count_down();
  EXPECT_EQ(queued.get(), 7);
  for (auto& job : busy) job.get();
  // Ending takes an idle wait: this waits for it, for as long as a loaded machine needs.
  while (pool.Running() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(pool.Submit([] { return 8; }).get(), 8);
  EXPECT_LE(pool.Running(), 1u);
}

TEST(WorkerPoolTest, WithoutThreadsAJobRunsAtOnceOnTheSubmittingThread) {
  WorkerPool pool(0);
  std::future<std::thread::id> ran = pool.Submit([] { return std::this_thread::get_id(); });
  ASSERT_EQ(ran.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_EQ(ran.get(), std::this_thread::get_id());
}

int OwnNiceness() {
  return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
}

// A frame drawn while sounds are being made takes the core: background workers are nicer
// than their creator, who stays as it was; what a frame waits for is made at its priority.
TEST(WorkerPoolTest, BackgroundWorkersRunNicerThanTheThreadThatMadeThem) {
  const int before = OwnNiceness();
  WorkerPool background(2, WorkerPool::kIdle, WorkerPool::Priority::Background);
  EXPECT_EQ(background.Submit([] { return OwnNiceness(); }).get(),
            std::min(before + WorkerPool::kNicer, 19));
  EXPECT_EQ(OwnNiceness(), before);
  WorkerPool normal(2);
  EXPECT_EQ(normal.Submit([] { return OwnNiceness(); }).get(), before);
}

TEST(WorkerPoolTest, JobsStartInTheOrderPosted) {
  WorkerPool pool(1);
  std::latch hold(1);
  std::future<void> blocker = pool.Submit([&hold] { hold.wait(); });
  std::vector<int> order;  // only the pool's one thread writes it
  std::vector<std::future<void>> done;
  for (int i = 0; i < 10; ++i) done.push_back(pool.Submit([&order, i] { order.push_back(i); }));
  hold.count_down();
  for (auto& job : done) job.get();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

// A job either ran, and its future holds its result, or was dropped, and its future says so:
// none is lost silently and none runs once the pool is gone.
TEST(WorkerPoolTest, APoolGoneWithJobsQueuedFinishesTheRunningOnesAndDropsTheRest) {
  std::atomic<int> ran = 0;
  std::vector<std::future<int>> results;
  {
    WorkerPool pool(2);
    std::latch running(2), hold(1);
    for (int i = 0; i < 2; ++i)
      results.push_back(pool.Submit([&running, &hold, &ran] {
        running.count_down();
        hold.wait();
        return ++ran;
      }));
    for (int i = 0; i < 50; ++i) results.push_back(pool.Submit([&ran] { return ++ran; }));
    running.wait();
    hold.count_down();
  }
  const int ranWhenGone = ran;
  int fulfilled = 0;
  for (auto& result : results) {
    ASSERT_EQ(result.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    try {
      EXPECT_GE(result.get(), 1);
      ++fulfilled;
    } catch (const std::future_error& error) {
      EXPECT_EQ(error.code(), std::future_errc::broken_promise);
    }
  }
  EXPECT_EQ(fulfilled, ranWhenGone);
  EXPECT_GE(ranWhenGone, 2) << "the jobs running at the end are finished";
}

}  // namespace
}  // namespace gemtide
