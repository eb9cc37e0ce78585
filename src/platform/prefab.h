// Descriptions of object trees, as scene data gives them: templates, placed objects, and
// snapshots of live objects (copying an object goes through a snapshot).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/behaviour.h"
#include "platform/components.h"
#include "platform/scene.h"

namespace gemtide {

struct BehaviourDesc {
  const BehaviourRegistry::Entry* entry = nullptr;
  std::shared_ptr<Behaviour> prototype;  // holds the field values; never started
  // Scene-object fields, filled by name when the object is built.
  std::vector<std::pair<size_t, std::string>> objectFields;
};

struct AudioSourceDesc {
  std::string clip;
  bool loop = false;
  bool playOnStart = false;
  float volume = 1;
};

struct ObjectDesc {
  std::string name;
  std::string tag = "Untagged";
  bool active = true;
  Vec3 position;
  Quat rotation;
  Vec3 scale{1, 1, 1};
  std::optional<SpriteRenderer> sprite;
  std::optional<TextLabel> text;
  std::optional<Collider2D> collider;
  std::optional<RigidBody2D> body;
  std::optional<RigidBody3D> body3d;
  std::optional<PressBinding> onPress;
  bool developer = false;  // built only when the engine runs with developer tools
  std::optional<AudioSourceDesc> audio;
  std::optional<ParticleEmitter> particles;
  std::vector<BehaviourDesc> behaviours;
  std::vector<ObjectDesc> children;
};

struct Template {
  std::string name;
  ObjectDesc root;
};
// An instance of a template is named after it with this suffix, which is how the game tells
// the kinds of its instances apart.
inline constexpr std::string_view kInstanceSuffix = "(Clone)";

struct BuiltBehaviour {
  Behaviour* behaviour;
  const BehaviourDesc* desc;
};

// Creates the tree in `world`. Behaviours are created with their fields copied from the
// prototypes and appended to `created`, parents first; nothing is called on them here, and
// their scene-object fields are still empty.
ObjectRef BuildObject(const ObjectDesc& desc, World& world, ObjectRef parent,
                      std::vector<BuiltBehaviour>& created);
// The same for an instance: the root is called `name` and stands at `position` and
// `rotation`, world values, in place of the description's own name and place.
ObjectRef BuildInstance(const ObjectDesc& desc, std::string name, Vec3 position, Quat rotation,
                        World& world, ObjectRef parent, std::vector<BuiltBehaviour>& created);

// Fills the scene-object fields of built behaviours, finding objects by name.
using ObjectFinder = std::function<ObjectRef(std::string_view)>;
void ResolveObjectFields(const std::vector<BuiltBehaviour>& built, const ObjectFinder& find);

// Describes a live object and everything below it, with the current field values.
ObjectDesc Snapshot(const GameObject& object, const BehaviourRegistry& registry);

}  // namespace gemtide
