/*
 * Keeps scene objects in reusable slots and derives world transforms and activity from the parent
 * chain whenever they are asked for. Create fills a slot and hands out a handle; later access goes
 * through that handle, which the world resolves by slot index and generation. Remove only marks
 * and queues objects, and FlushRemovals then unlinks, invalidates and destroys them in that order.
 * Transform setters flag the whole subtree as changed, since children inherit the result.
 */
#include "platform/scene.h"

#include <algorithm>
#include <cassert>
#include <memory>
#include <utility>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/asan_interface.h>
#endif

namespace gemtide {

namespace {

// A free slot's storage is out of bounds to the address sanitizer, as freed memory would be.
void Poison([[maybe_unused]] const void* storage, [[maybe_unused]] size_t size) {
#ifdef __SANITIZE_ADDRESS__
  ASAN_POISON_MEMORY_REGION(storage, size);
#endif
}

void Unpoison([[maybe_unused]] const void* storage, [[maybe_unused]] size_t size) {
#ifdef __SANITIZE_ADDRESS__
  ASAN_UNPOISON_MEMORY_REGION(storage, size);
#endif
}

}  // namespace

GameObject* ObjectRef::operator->() const {
  GameObject* object = Get();
  assert(object && "reference to a removed scene object");
  return object;
}

bool ObjectRef::operator==(const ObjectRef& other) const {
  GameObject* a = Get();
  GameObject* b = other.Get();
  return a == b;
}

bool GameObject::ActiveInHierarchy() const {
  // Nothing is cached, so SetActive need not touch children: an inactive ancestor is found here on
  // each call.
  for (const GameObject* o = this; o; o = o->parent_.Get())
    if (!o->active_) return false;
  return true;
}

void GameObject::MarkTransformChanged() {
  transformChanged = true;
  for (const ObjectRef& child : children_)
    if (GameObject* c = child.Get()) c->MarkTransformChanged();
}

void GameObject::SetLocalPosition(Vec3 position) {
  localPosition_ = position;
  MarkTransformChanged();
}

void GameObject::SetLocalRotation(Quat rotation) {
  localRotation_ = rotation.Normalized();
  MarkTransformChanged();
}

void GameObject::SetLocalScale(Vec3 scale) {
  localScale_ = scale;
  MarkTransformChanged();
}

Vec3 GameObject::Position() const {
  const GameObject* parent = parent_.Get();
  if (!parent) return localPosition_;
  // The offset is scaled, then rotated, then moved: with an unrotated parent at x = 10 and scale
  // 2, local x = 1 gives 12.
  return parent->Position() +
         parent->Rotation().Rotate(localPosition_.Scaled(parent->LossyScale()));
}

Quat GameObject::Rotation() const {
  const GameObject* parent = parent_.Get();
  return parent ? parent->Rotation() * localRotation_ : localRotation_;
}

// Multiplies scales axis by axis and ignores rotation, so it is only approximate below a rotated,
// unevenly scaled parent.
Vec3 GameObject::LossyScale() const {
  const GameObject* parent = parent_.Get();
  return parent ? parent->LossyScale().Scaled(localScale_) : localScale_;
}

void GameObject::SetPosition(Vec3 worldPosition) {
  const GameObject* parent = parent_.Get();
  if (!parent) return SetLocalPosition(worldPosition);
  const Vec3 s = parent->LossyScale();
  const Vec3 v = parent->Rotation().Inverse().Rotate(worldPosition - parent->Position());
  // Undoes Position() in reverse order: world x = 12 under a parent at 10 with scale 2 gives (12 -
  // 10) / 2 = 1. An axis the parent flattens to zero has no inverse, so its local value becomes 0.
  SetLocalPosition({s.x != 0 ? v.x / s.x : 0, s.y != 0 ? v.y / s.y : 0, s.z != 0 ? v.z / s.z : 0});
}

void GameObject::SetRotation(Quat worldRotation) {
  const GameObject* parent = parent_.Get();
  SetLocalRotation(parent ? parent->Rotation().Inverse() * worldRotation : worldRotation);
}

// An empty handle makes this a root. The new parent must not be this object or a descendant, or
// the walks up and down the hierarchy would never end.
void GameObject::SetParent(ObjectRef parent) {
  if (GameObject* old = parent_.Get()) {
    std::erase_if(old->children_, [&](const ObjectRef& c) { return c.SameHandle(self_); });
  }
  parent_ = parent;
  if (GameObject* p = parent.Get()) p->children_.push_back(self_);
  MarkTransformChanged();
}

AudioSource& GameObject::AddAudioSource() {
  if (!audio) {
    audio.emplace();
    audio->model_ = world_->audio;
    // Slot numbers are reused after a flush, so this identifies the owner only while the object
    // lives.
    audio->owner_ = self_.slot();
  }
  return *audio;
}

World::~World() {
  // Behaviours may hold references; free objects before the slots go.
  for (Slot& slot : slots_) {
    // Clearing `live` first makes handles to this object read as empty while its destructor runs.
    if (std::exchange(slot.live, false)) std::destroy_at(slot.object());
  }
}

ObjectRef World::Create(std::string name) {
  uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = static_cast<uint32_t>(slots_.size());
    // Storage is allocated apart from the slot, so growing slots_ never moves an object.
    slots_.emplace_back().storage = std::make_unique_for_overwrite<Storage>();
  }
  Slot& slot = slots_[index];
  Unpoison(slot.storage.get(), sizeof(Storage));
  // Default-initialised: every member has its initialiser, so there is nothing to zero first.
  GameObject& object = *::new (slot.storage->bytes) GameObject;
  slot.live = true;
  object.name = std::move(name);
  object.world_ = this;
  const ObjectRef self(this, index, slot.generation);
  object.self_ = self;
  object.creationOrder_ = nextCreation_++;
  order_.push_back(self);
  return self;
}

void World::Remove(ObjectRef ref) {
  GameObject* object = ref.Get();
  if (!object || object->removed_) return;
  object->removed_ = true;
  pending_.push_back(ref);
  // Children already marked return at once, so nothing is queued, and later destroyed, twice.
  for (const ObjectRef& child : object->children_) Remove(child);
}

void World::FlushRemovals() {
  if (pending_.empty()) return;
  // Detach survivors' links first, so no live object keeps a child that is going.
  for (const ObjectRef& ref : pending_) {
    GameObject* object = ref.Get();
    if (GameObject* parent = object->parent_.Get(); parent && !parent->removed_) {
      std::erase_if(parent->children_, [&](const ObjectRef& c) { return c.SameHandle(ref); });
    }
  }
  // Must precede the generation change below, after which Get() would return null for these
  // entries.
  std::erase_if(order_, [](const ObjectRef& r) { return r.Get()->removed_; });
  // Behaviours are destroyed only after every pending object is unreachable, and their slots
  // are free only once all are destroyed. A destructor that removes something marks it for
  // the next flush.
  flushing_.swap(pending_);
  // A handle to slot 3, generation 1, stops resolving once the slot moves to 2, though the object
  // is still constructed.
  for (const ObjectRef& ref : flushing_) ++slots_[ref.slot()].generation;
  for (const ObjectRef& ref : flushing_) {
    Slot& slot = slots_[ref.slot()];
    slot.live = false;
    std::destroy_at(slot.object());
    Poison(slot.storage.get(), sizeof(Storage));
  }
  // Create takes from the back: after slots 4 and 7 are freed in that order, 7 is reused first.
  for (const ObjectRef& ref : flushing_) free_.push_back(ref.slot());
  flushing_.clear();
}

void World::RemoveAll() {
  for (size_t i = 0; i < order_.size(); ++i) Remove(order_[i]);
}

ObjectRef World::Find(std::string_view name) const {
  for (const ObjectRef& ref : order_) {
    GameObject* object = ref.Get();
    // Marked objects stay listed until the flush; skipping them lets a replacement of the same
    // name be found at once.
    if (object && !object->removed_ && object->name == name) return ref;
  }
  return {};
}

}  // namespace gemtide
