#include "platform/scene.h"

#include <gtest/gtest.h>

namespace gemtide {
namespace {

TEST(SceneRefTest, RemovedObjectReadableUntilFlushThenEmpty) {
  World world;
  ObjectRef gem = world.Create("Red(Clone)");
  gem->tag = "Freeze";
  world.Remove(gem);
  ASSERT_TRUE(gem);
  EXPECT_TRUE(gem->removed());
  EXPECT_EQ(gem->name, "Red(Clone)");
  EXPECT_EQ(gem->tag, "Freeze");
  world.FlushRemovals();
  EXPECT_FALSE(gem);
  EXPECT_EQ(gem.Get(), nullptr);
}

TEST(SceneRefTest, ReusedSlotDoesNotRevive) {
  World world;
  ObjectRef old = world.Create("A");
  world.Remove(old);
  world.FlushRemovals();
  ObjectRef fresh = world.Create("B");
  EXPECT_EQ(fresh.slot(), old.slot());
  EXPECT_FALSE(old);
  EXPECT_TRUE(fresh);
  EXPECT_FALSE(old == fresh);
}

TEST(SceneRefTest, IdentityNotName) {
  World world;
  ObjectRef a = world.Create("Red(Clone)");
  ObjectRef b = world.Create("Red(Clone)");
  ObjectRef a2 = a;
  EXPECT_TRUE(a == a2);
  EXPECT_FALSE(a == b);
  // Every reference to something gone reads as empty, and empties are alike.
  world.Remove(a);
  world.FlushRemovals();
  EXPECT_TRUE(a == ObjectRef{});
}

TEST(SceneRefTest, RemovingTwiceOrAfterFlushDoesNothing) {
  World world;
  ObjectRef a = world.Create("A");
  world.Remove(a);
  world.Remove(a);
  EXPECT_EQ(world.PendingRemovals().size(), 1u);
  world.FlushRemovals();
  world.Remove(a);
  EXPECT_TRUE(world.PendingRemovals().empty());
}

TEST(SceneRefTest, RemovalTakesChildrenAndLeavesParent) {
  World world;
  ObjectRef parent = world.Create("Panel");
  ObjectRef child = world.Create("Label");
  ObjectRef grandchild = world.Create("Glyph");
  child->SetParent(parent);
  grandchild->SetParent(child);
  world.Remove(child);
  world.FlushRemovals();
  EXPECT_TRUE(parent);
  EXPECT_FALSE(child);
  EXPECT_FALSE(grandchild);
  EXPECT_TRUE(parent->Children().empty());
  EXPECT_EQ(world.Count(), 1u);
}

TEST(SceneTransformTest, WorldValuesGoThroughParents) {
  World world;
  ObjectRef parent = world.Create("P");
  ObjectRef child = world.Create("C");
  child->SetParent(parent);
  parent->SetLocalPosition({10, 0, 0});
  parent->SetLocalRotation(Quat::AngleAxisZ(90));
  parent->SetLocalScale({2, 2, 1});
  child->SetLocalPosition({1, 0, -1});
  const Vec3 p = child->Position();
  EXPECT_NEAR(p.x, 10, 1e-5);
  EXPECT_NEAR(p.y, 2, 1e-5);
  EXPECT_NEAR(p.z, -1, 1e-5);
  EXPECT_NEAR(child->Rotation().ZDegrees(), 90, 1e-4);

  child->SetPosition({10, 4, 0});
  EXPECT_NEAR(child->localPosition().x, 2, 1e-5);
  EXPECT_NEAR(child->localPosition().y, 0, 1e-5);
}

TEST(SceneTransformTest, TopLevelLocalIsWorld) {
  World world;
  ObjectRef gem = world.Create("Gem");
  gem->SetPosition({3, 4, -1});
  EXPECT_EQ(gem->localPosition(), (Vec3{3, 4, -1}));
  EXPECT_EQ(gem->Position(), (Vec3{3, 4, -1}));
}

TEST(SceneTransformTest, InactiveParentHidesChildren) {
  World world;
  ObjectRef parent = world.Create("P");
  ObjectRef child = world.Create("C");
  child->SetParent(parent);
  parent->SetActive(false);
  EXPECT_TRUE(child->activeSelf());
  EXPECT_FALSE(child->ActiveInHierarchy());
}

TEST(SceneTransformTest, WritesMarkTheSubtreeChanged) {
  World world;
  ObjectRef parent = world.Create("P");
  ObjectRef child = world.Create("C");
  child->SetParent(parent);
  parent->transformChanged = child->transformChanged = false;
  parent->SetLocalScale({2, 2, 1});
  EXPECT_TRUE(child->transformChanged);
}

TEST(SceneFindTest, FirstLiveByNameInCreationOrder) {
  World world;
  ObjectRef first = world.Create("Button");
  world.Create("Button");
  EXPECT_TRUE(world.Find("Button") == first);
  world.Remove(first);
  EXPECT_FALSE(world.Find("Button") == first);
  EXPECT_FALSE(world.Find("Missing"));
}

}  // namespace
}  // namespace gemtide
