// Tests of the notice over the scene while records cannot be saved: when it shows, and what.
#include "app/store_notice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/camera.h"
#include "support/file_limit.h"
#include "support/program.h"

namespace gemtide {
namespace {

using testing::FreshFolder;
using testing::NoFileGrowth;

// A notice that begins at frame s is up from s to s + kShown - 1, so frame s + kShown is the first
// without it. The tests check both sides of that edge.
constexpr uint64_t kShown = StoreNotice::kShownFrames;

class StoreNoticeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_.SetQuiet(true);
    // The folder carries the running test's name, so no two tests of this fixture share a
    // database.
    folder_ = FreshFolder(
        "notice-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  }
  // A store whose folder cannot be made: it keeps the run in memory from the start.
  std::unique_ptr<Store> UnsavedStore() {
    // A regular file now stands where the database's parent folder would have to be. The temporary
    // stream closes at the end of this statement, so the file exists before the store tries its
    // path.
    std::ofstream(folder_ / "file") << "not a folder";
    return Store::OpenOrKeepInMemory(folder_ / "file" / "store.sqlite3", log_);
  }
  std::unique_ptr<Store> SavingStore() {
    return Store::OpenOrKeepInMemory(folder_ / "store.sqlite3", log_);
  }

  Log log_;
  std::filesystem::path folder_;
  const Vec2 screen_ = Camera{}.screen;
};

std::vector<std::string> Labels(const std::vector<Panel>& panels) {
  std::vector<std::string> labels;
  // Panels without text, such as a backing, are left out, and the order is kept: the heading
  // first, then the reason.
  for (const Panel& panel : panels) {
    if (!panel.label.empty()) labels.push_back(panel.label);
  }
  return labels;
}

TEST_F(StoreNoticeTest, SaysWhyForTheFirstSecondsOfEveryScene) {
  std::unique_ptr<Store> store = UnsavedStore();
  ASSERT_NE(store->failure(), "");
  StoreNotice notice(*store, screen_);
  notice.SceneStarted(0);
  const std::vector<Panel> panels = notice.Panels(0);
  EXPECT_EQ(Labels(panels), (std::vector<std::string>{"Records can't be saved", store->failure()}));
  for (const Panel& panel : panels) {
    EXPECT_GE(panel.rect.x, 0);
    EXPECT_GE(panel.rect.y, 0);
    EXPECT_LE(panel.rect.x + panel.rect.width, screen_.x);
    EXPECT_LE(panel.rect.y + panel.rect.height, screen_.y);
    // A panel may be text alone or fill alone, so only the sum of the two alphas has to be above
    // zero.
    EXPECT_GT(panel.text.a + panel.fill.a, 0) << "something to see";
  }

  struct Case {
    uint64_t frame;
    bool shown;
  };
  // The second scene starts at frame 1000, long after the first one's notice went.
  const std::vector<Case> cases = {
      {1, true},    {kShown - 1, true},        {kShown, false},       {999, false},
      {1000, true}, {1000 + kShown - 1, true}, {1000 + kShown, false}};
  for (const Case& c : cases) {
    // The second scene is announced only when the loop reaches its frame, so 999 is still judged
    // by the first one. The cases must therefore stay in ascending order.
    if (c.frame == 1000) notice.SceneStarted(1000);
    EXPECT_EQ(notice.Panels(c.frame).empty(), !c.shown) << "frame " << c.frame;
  }
}

TEST_F(StoreNoticeTest, NothingWhileTheStoreSaves) {
  std::unique_ptr<Store> store = SavingStore();
  StoreNotice notice(*store, screen_);
  notice.SceneStarted(0);
  for (uint64_t frame : {uint64_t{0}, uint64_t{1}, kShown}) {
    EXPECT_TRUE(notice.Panels(frame).empty()) << "frame " << frame;
  }
  // Not saving is no failure here: this store was asked to live in memory, so there is nothing to
  // report.
  std::unique_ptr<Store> memory = Store::InMemory();
  StoreNotice inMemory(*memory, screen_);
  inMemory.SceneStarted(0);
  EXPECT_TRUE(inMemory.Panels(0).empty()) << "a store kept in memory on purpose";
}

TEST_F(StoreNoticeTest, AWriteThatNewlyFailsShowsItUntilOneSucceeds) {
  std::unique_ptr<Store> store = SavingStore();
  StoreNotice notice(*store, screen_);
  notice.SceneStarted(0);
  EXPECT_TRUE(notice.Panels(5).empty());
  {
    // The limit holds only inside these braces. It has to end before the later Set, which must
    // succeed.
    NoFileGrowth full;
    ASSERT_FALSE(store->Set("HighScore", 10).ok());
  }
  // Mid-scene, long after its start: the failure itself brings the notice.
  EXPECT_EQ(Labels(notice.Panels(2000)).back(), store->failure());
  // The time counts from frame 2000, the first call that met the failure, and not from the scene's
  // start at 0.
  EXPECT_FALSE(notice.Panels(2000 + kShown - 1).empty());
  EXPECT_TRUE(notice.Panels(2000 + kShown).empty());
  notice.SceneStarted(3000);
  EXPECT_FALSE(notice.Panels(3000).empty()) << "still failing at the next scene";
  ASSERT_TRUE(store->Set("HighScore", 10).ok());
  // Frame 3001 is well inside the time that began at 3000, so it is the successful write that ends
  // the notice.
  EXPECT_TRUE(notice.Panels(3001).empty()) << "saved again";
}

}  // namespace
}  // namespace gemtide
