// Stands for a full disk, and holds even for root: no file may grow while a NoFileGrowth lives.
#pragma once

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <csignal>

namespace gemtide::testing {

class NoFileGrowth {
 public:
  NoFileGrowth() {
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit none = previous_;
    none.rlim_cur = 0;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
  }
  ~NoFileGrowth() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  NoFileGrowth(const NoFileGrowth&) = delete;
  NoFileGrowth& operator=(const NoFileGrowth&) = delete;

 private:
  rlimit previous_{};
  void (*previousHandler_)(int) = nullptr;
};

}  // namespace gemtide::testing
