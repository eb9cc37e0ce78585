// Scene objects and the handles that refer to them.
//
// Removal rule: World::Remove marks an object (and its children) as removed; it can still be
// read (name, tag, position, components) until World::FlushRemovals runs at the end of the
// frame. From then on every ObjectRef to it reads as empty, because its slot's generation
// has moved on. Game code never holds a raw pointer across frames, so nothing dangles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/components.h"
#include "platform/math.h"

namespace gemtide {

class Behaviour;
class GameObject;
class World;

class ObjectRef {
 public:
  ObjectRef() = default;

  // The object, or nullptr once its removal has taken effect.
  GameObject* Get() const;  // defined below World
  explicit operator bool() const { return Get() != nullptr; }
  GameObject* operator->() const;  // asserts that the object is there
  GameObject& operator*() const { return *operator->(); }
  // Identity, not name. Two references to removed objects, or to none, are equal.
  bool operator==(const ObjectRef& other) const;
  uint32_t slot() const { return index_; }
  uint32_t generation() const { return generation_; }
  // The very same handle, even after the object has gone.
  bool SameHandle(const ObjectRef& o) const {
    return index_ == o.index_ && generation_ == o.generation_ && world_ == o.world_;
  }

 private:
  friend class World;
  ObjectRef(World* world, uint32_t index, uint32_t generation)
      : world_(world), index_(index), generation_(generation) {}

  World* world_ = nullptr;
  uint32_t index_ = 0;
  uint32_t generation_ = 0;
};

// Every member has an initialiser: the world builds objects without zeroing them first.
class GameObject {
 public:
  std::string name;
  std::string tag = "Untagged";

  std::optional<SpriteRenderer> sprite;
  std::optional<TextLabel> text;
  std::optional<Collider2D> collider;
  std::optional<RigidBody2D> body;
  std::optional<RigidBody3D> body3d;
  std::optional<PressBinding> onPress;
  std::optional<AudioSource> audio;
  std::optional<ParticleEmitter> particles;
  std::vector<std::unique_ptr<Behaviour>> behaviours;

  ObjectRef Self() const { return self_; }
  World& world() const { return *world_; }
  uint64_t creationOrder() const { return creationOrder_; }
  bool removed() const { return removed_; }  // removal asked, not yet taken effect

  bool activeSelf() const { return active_; }
  bool ActiveInHierarchy() const;
  void SetActive(bool active) { active_ = active; }

  // Transform. Local values are relative to the parent; world values go through every parent.
  Vec3 localPosition() const { return localPosition_; }
  Quat localRotation() const { return localRotation_; }
  Vec3 localScale() const { return localScale_; }
  void SetLocalPosition(Vec3 position);
  void SetLocalRotation(Quat rotation);
  void SetLocalScale(Vec3 scale);
  Vec3 Position() const;
  Quat Rotation() const;
  Vec3 LossyScale() const;
  void SetPosition(Vec3 worldPosition);
  void SetRotation(Quat worldRotation);

  ObjectRef Parent() const { return parent_; }
  const std::vector<ObjectRef>& Children() const { return children_; }
  // Keeps the local values, so the object moves with its new parent.
  void SetParent(ObjectRef parent);

  template <class T>
  T* GetBehaviour() const;
  // Adds (or returns) the audio source, connected to the world's audio model.
  AudioSource& AddAudioSource();

  // Set whenever this object's world transform may have changed; physics clears it.
  bool transformChanged = true;

 private:
  friend class World;
  void MarkTransformChanged();

  World* world_ = nullptr;
  ObjectRef self_;
  uint64_t creationOrder_ = 0;
  bool active_ = true;
  bool removed_ = false;
  Vec3 localPosition_;
  Quat localRotation_;
  Vec3 localScale_{1, 1, 1};
  ObjectRef parent_;
  std::vector<ObjectRef> children_;
};

// Owns every scene object. Objects live in slots; a slot's generation changes when its
// object is freed, which is what empties old references.
class World {
 public:
  World() = default;
  World(const World&) = delete;
  World& operator=(const World&) = delete;
  ~World();

  ObjectRef Create(std::string name);
  GameObject* Resolve(uint32_t index, uint32_t generation) const {
    if (index >= slots_.size()) return nullptr;
    const Slot& slot = slots_[index];
    return slot.live && slot.generation == generation ? slot.object() : nullptr;
  }

  // Marks the object and everything below it; takes effect at FlushRemovals.
  // An object already removed, or gone, is left alone.
  void Remove(ObjectRef ref);
  // Objects marked since the last flush, parents before their children.
  const std::vector<ObjectRef>& PendingRemovals() const { return pending_; }
  // Frees every marked object. Callers first let other systems drop what they hold.
  void FlushRemovals();
  void RemoveAll();  // marks every object

  // Live objects (removed ones included until the flush) in creation order. The list may
  // grow while it is walked; walk it by index.
  const std::vector<ObjectRef>& Objects() const { return order_; }
  size_t Count() const { return order_.size(); }
  // The first live object of that name, in creation order.
  ObjectRef Find(std::string_view name) const;

  AudioModel* audio = nullptr;  // given to every audio source created here

 private:
  struct Storage {
    alignas(GameObject) std::byte bytes[sizeof(GameObject)];
  };
  // A slot keeps its storage when its object goes, so the board's constant turnover of
  // gems allocates nothing.
  struct Slot {
    std::unique_ptr<Storage> storage;
    uint32_t generation = 1;
    bool live = false;  // whether `storage` holds an object
    GameObject* object() const {
      return std::launder(reinterpret_cast<GameObject*>(storage->bytes));
    }
  };
  std::vector<Slot> slots_;
  std::vector<uint32_t> free_;
  std::vector<ObjectRef> order_;
  std::vector<ObjectRef> pending_;
  std::vector<ObjectRef> flushing_;  // the removals being made, apart from any they cause
  uint64_t nextCreation_ = 0;
  friend class GameObject;
};

inline GameObject* ObjectRef::Get() const {
  return world_ ? world_->Resolve(index_, generation_) : nullptr;
}

}  // namespace gemtide

#include "platform/behaviour.h"

namespace gemtide {
template <class T>
T* GameObject::GetBehaviour() const {
  for (auto& b : behaviours)
    if (auto* t = dynamic_cast<T*>(b.get())) return t;
  return nullptr;
}
}  // namespace gemtide
