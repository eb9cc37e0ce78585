// Store costs: reads from the in-memory copy (twice a frame) and writes (end of a round).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "platform/store.h"

namespace gemtide {
namespace {

namespace fs = std::filesystem;

// A real store file in a folder of its own, holding the game's four keys.
class StoreFile {
 public:
  StoreFile()
      : folder_(fs::temp_directory_path() / ("gemtide_store_bench_" + std::to_string(getpid()))) {
    log_.SetQuiet(true);
    Result<std::unique_ptr<Store>> opened = Store::Open(folder_ / "store.sqlite3", log_);
    if (!opened) {
      error_ = opened.error().message;
      return;
    }
    store_ = std::move(*opened);
    for (const char* key : {"HighScore", "HighLevel", "LastScore", "Tutorial"}) {
      if (Status status = store_->Set(key, 1); !status) error_ = status.message();
    }
  }
  ~StoreFile() {
    store_.reset();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  Store* store() { return store_.get(); }
  const std::string& error() const { return error_; }

 private:
  fs::path folder_;
  Log log_;
  std::unique_ptr<Store> store_;
  std::string error_;
};

void BM_StoreGet(benchmark::State& state) {
  StoreFile file;
  if (!file.error().empty()) return state.SkipWithError(file.error().c_str());
  for (auto _ : state) benchmark::DoNotOptimize(file.store()->Get("HighScore"));
}
BENCHMARK(BM_StoreGet);

void BM_StoreGetAbsent(benchmark::State& state) {
  StoreFile file;
  if (!file.error().empty()) return state.SkipWithError(file.error().c_str());
  for (auto _ : state) benchmark::DoNotOptimize(file.store()->Get("NeverWritten"));
}
BENCHMARK(BM_StoreGetAbsent);

// One committed write per iteration, which syncs nothing: the figure depends on the disk less.
void BM_StoreSet(benchmark::State& state) {
  StoreFile file;
  if (!file.error().empty()) return state.SkipWithError(file.error().c_str());
  int value = 0;
  for (auto _ : state) {
    if (Status status = file.store()->Set("LastScore", ++value); !status) {
      state.SkipWithError(status.message().c_str());
      break;
    }
  }
}
BENCHMARK(BM_StoreSet)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace gemtide
