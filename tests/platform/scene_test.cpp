/*
 * Exercises a World of game objects that are reached through ObjectRef handles. Removal takes two
 * steps: Remove marks an object, which stays readable, and FlushRemovals then empties its handles
 * and frees its slot for a later Create. Witness, a behaviour that acts from its own destructor,
 * shows what code running inside a flush can see and do. The transform tests set local values on a
 * parent and child and read back the position, activity and change marks that follow from them.
 */
#include "platform/scene.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>

namespace gemtide {
namespace {

TEST(SceneRefTest, RemovedObjectReadableUntilFlushThenEmpty) {
  World world;
  ObjectRef gem = world.Create("Red(Clone)");
  gem->tag = "Freeze";
  world.Remove(gem);
  // Stops the test here if the handle is empty, since the checks below dereference it.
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
  // The test depends on this reuse: with equal slot numbers, only something beyond the slot can
  // tell the old handle from the new one.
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
  // The second Remove finds the object already marked and must not queue it again.
  EXPECT_EQ(world.PendingRemovals().size(), 1u);
  world.FlushRemovals();
  // The handle is empty by now, so this also requires Remove to accept an empty handle.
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
  // Only the middle object is named. The flush must take the grandchild with it and also drop the
  // child from the parent's list, which leaves a count of 1.
  world.Remove(child);
  world.FlushRemovals();
  EXPECT_TRUE(parent);
  EXPECT_FALSE(child);
  EXPECT_FALSE(grandchild);
  EXPECT_TRUE(parent->Children().empty());
  EXPECT_EQ(world.Count(), 1u);
}

// Counts its destruction; given a world, it also notes what it sees then and makes more work:
// it removes `lateRemoval` and creates an object of its own.
class Witness : public Behaviour {
 public:
  // Kept outside the Witness because the results are read after it is destroyed.
  struct Seen {
    int destroyed = 0;
    bool selfEmpty = false;
    bool otherEmpty = false;
    ObjectRef made;
  };
  explicit Witness(Seen& seen) : seen_(seen) {}
  ~Witness() override {
    ++seen_.destroyed;
    // Without a world the Witness only counts, so several can share one Seen and the other fields
    // come from the one that has a world.
    if (!world) return;
    seen_.selfEmpty = !object;
    seen_.otherEmpty = !other;
    world->Remove(lateRemoval);
    seen_.made = world->Create("MadeWhileFlushing");
    seen_.made->tag = "Kept";
  }
  World* world = nullptr;
  ObjectRef other;
  ObjectRef lateRemoval;

 private:
  Seen& seen_;
};

TEST(SceneRefTest, FlushDestroysBehavioursOnceEveryRemovedObjectIsUnreachable) {
  // Declared before the world so that it outlives it: a Witness destroyed along with the World
  // still writes here.
  Witness::Seen seen;
  World world;
  ObjectRef first = world.Create("First");
  ObjectRef second = world.Create("Second");
  ObjectRef bystander = world.Create("Bystander");
  auto witness = std::make_unique<Witness>(seen);
  // Pushing into the vector directly leaves the back reference to the test.
  witness->object = first;
  witness->world = &world;
  witness->other = second;
  witness->lateRemoval = bystander;
  first->behaviours.push_back(std::move(witness));
  second->behaviours.push_back(std::make_unique<Witness>(seen));
  // The Witness with a world sits on the object removed first. Its destructor can find `second`
  // empty only if the flush empties every handle before it destroys any behaviour.
  world.Remove(first);
  world.Remove(second);
  world.FlushRemovals();

  EXPECT_EQ(seen.destroyed, 2);
  EXPECT_TRUE(seen.selfEmpty);
  EXPECT_TRUE(seen.otherEmpty) << "the object flushed after it was already unreachable";
  // What the destructor did is not undone by the flush it ran in.
  ASSERT_TRUE(seen.made);
  EXPECT_EQ(seen.made->tag, "Kept");
  ASSERT_TRUE(bystander) << "a removal asked during a flush waits for the next one";
  EXPECT_TRUE(bystander->removed());
  world.FlushRemovals();
  EXPECT_FALSE(bystander);
  EXPECT_TRUE(seen.made);
  // First, Second and Bystander are gone, so the one left is MadeWhileFlushing.
  EXPECT_EQ(world.Count(), 1u);
}

TEST(SceneRefTest, ObjectsInReusedSlotsStartAfresh) {
  World world;
  ObjectRef board = world.Create("Board");
  ObjectRef old = world.Create("Red(Clone)");
  ObjectRef shine = world.Create("Shine");
  // With a child below it, removing `old` frees two slots, and its list of children is one more
  // thing that could leak into the next object.
  shine->SetParent(old);
  old->SetParent(board);
  old->tag = "Freeze";
  old->SetActive(false);
  old->SetLocalPosition({1, 2, 3});
  old->SetLocalRotation(Quat::AngleAxisZ(90));
  old->SetLocalScale({2, 2, 2});
  old->sprite = SpriteRenderer{};
  old->collider = Collider2D{};
  old->AddAudioSource().clip = "pop";
  old->behaviours.push_back(std::make_unique<Behaviour>());
  // New objects start with this mark set, so it is cleared here to make a leftover value show.
  old->transformChanged = false;
  world.Remove(old);
  world.FlushRemovals();

  const ObjectRef fresh[] = {world.Create("Blue(Clone)"), world.Create("Green(Clone)")};
  // Compared as sets because the order in which freed slots are handed out does not matter here.
  EXPECT_EQ((std::set{fresh[0].slot(), fresh[1].slot()}), (std::set{old.slot(), shine.slot()}))
      << "both slots are reused";
  for (const ObjectRef& ref : fresh) {
    const GameObject& o = *ref;
    SCOPED_TRACE(o.name);
    EXPECT_EQ(o.tag, "Untagged");
    EXPECT_TRUE(o.activeSelf());
    EXPECT_FALSE(o.removed());
    EXPECT_FALSE(o.Parent());
    EXPECT_TRUE(o.Children().empty());
    EXPECT_EQ(o.localPosition(), (Vec3{}));
    EXPECT_EQ(o.localRotation(), Quat::Identity());
    EXPECT_EQ(o.localScale(), (Vec3{1, 1, 1}));
    EXPECT_FALSE(o.sprite || o.collider || o.audio);
    EXPECT_TRUE(o.behaviours.empty());
    EXPECT_TRUE(o.transformChanged);
    // Slot numbers say nothing about age once reused, so the creation order must still place these
    // after the older board.
    EXPECT_GT(o.creationOrder(), board->creationOrder());
  }
  EXPECT_TRUE(board->Children().empty());
}

TEST(SceneRefTest, WorldDestroysTheBehavioursOfLiveAndRemovedObjects) {
  Witness::Seen seen;
  {
    World world;
    ObjectRef kept = world.Create("Kept");
    ObjectRef gone = world.Create("Gone");
    kept->behaviours.push_back(std::make_unique<Witness>(seen));
    gone->behaviours.push_back(std::make_unique<Witness>(seen));
    world.Remove(gone);
    world.FlushRemovals();
    EXPECT_EQ(seen.destroyed, 1);
  }
  EXPECT_EQ(seen.destroyed, 2);
}

// A freed slot keeps its storage for the next object; the sanitizer build must still catch a
// raw pointer kept past its object's removal.
TEST(SceneRefDeathTest, StalePointerToARemovedObjectIsCaughtUnderTheSanitizer) {
#ifndef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "only the address sanitizer can see it";
#else
  World world;
  const GameObject* stale = world.Create("Red(Clone)").Get();
  world.Remove(stale->Self());
  world.FlushRemovals();
  // The statement runs in a child process that must die with this text, which the sanitizer
  // reports for memory poisoned by hand rather than freed.
  EXPECT_DEATH(std::printf("%zu\n", stale->name.size()), "use-after-poison");
#endif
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
  // Scale, then rotation, then offset: (1, 0, -1) scales to (2, 0, -1), turns by 90 degrees to (0,
  // 2, -1), and moves to (10, 2, -1).
  const Vec3 p = child->Position();
  EXPECT_NEAR(p.x, 10, 1e-5);
  EXPECT_NEAR(p.y, 2, 1e-5);
  EXPECT_NEAR(p.z, -1, 1e-5);
  EXPECT_NEAR(child->Rotation().ZDegrees(), 90, 1e-4);

  // The same steps undone in reverse: less the parent's offset this is (0, 4, 0), turned back it
  // is (4, 0, 0), and halved it is (2, 0, 0).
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
  // The child's own flag stays as it was; only the answer that takes its parents into account
  // changes.
  EXPECT_TRUE(child->activeSelf());
  EXPECT_FALSE(child->ActiveInHierarchy());
}

TEST(SceneTransformTest, WritesMarkTheSubtreeChanged) {
  World world;
  ObjectRef parent = world.Create("P");
  ObjectRef child = world.Create("C");
  child->SetParent(parent);
  // Both marks start out true, so without this reset the check would pass even if the write marked
  // nothing.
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
  // No flush has run yet, so Find must skip an object that is only marked as removed.
  EXPECT_FALSE(world.Find("Button") == first);
  EXPECT_FALSE(world.Find("Missing"));
}

}  // namespace
}  // namespace gemtide
