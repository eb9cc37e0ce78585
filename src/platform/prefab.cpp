/*
 * Builds live object trees from descriptions and turns live trees back into descriptions.
 * BuildObject and BuildInstance both leave components and behaviours to BuildNode, set the
 * transform themselves, then recurse through BuildChildren. Each new behaviour also goes into the
 * caller's `created` list, paired with its description, and ResolveObjectFields walks such a list
 * afterwards to fill references by name. The list holds plain pointers to both, so behaviours and
 * descriptions must still exist, unmoved, at that point.
 */
#include "platform/prefab.h"

#include <cassert>

namespace gemtide {

namespace {

// A new object under `parent`, with the description's components and behaviours but neither
// its transform nor its children.
GameObject& BuildNode(const ObjectDesc& desc, std::string name, World& world, ObjectRef parent,
                      std::vector<BuiltBehaviour>& created) {
  ObjectRef ref = world.Create(std::move(name));
  GameObject& object = *ref;
  object.tag = desc.tag;
  object.SetActive(desc.active);
  if (parent) object.SetParent(parent);
  object.sprite = desc.sprite;
  object.text = desc.text;
  object.collider = desc.collider;
  object.body = desc.body;
  object.body3d = desc.body3d;
  object.onPress = desc.onPress;
  object.particles = desc.particles;
  if (desc.audio) {
    AudioSource& source = object.AddAudioSource();
    source.clip = desc.audio->clip;
    source.loop = desc.audio->loop;
    source.playOnStart = desc.audio->playOnStart;
    source.volume = desc.audio->volume;
  }
  for (const BehaviourDesc& b : desc.behaviours) {
    std::unique_ptr<Behaviour> behaviour = b.entry->create();
    // The prototype belongs to the description and may serve many builds, so its values are copied
    // out and it stays unchanged.
    CopyFields(b.entry->fields, *b.prototype, *behaviour);
    behaviour->object = ref;
    behaviour->enabled = b.prototype->enabled;
    // The pointer must be taken before the move below empties `behaviour`. It stays valid
    // afterwards, since the move hands over ownership without relocating the behaviour.
    created.push_back({behaviour.get(), &b});
    object.behaviours.push_back(std::move(behaviour));
  }
  return object;
}

void BuildChildren(const ObjectDesc& desc, World& world, ObjectRef parent,
                   std::vector<BuiltBehaviour>& created) {
  // Each child's subtree is finished before its next sibling starts: children A (with its own
  // child A1) and B are built as A, A1, B.
  for (const ObjectDesc& child : desc.children) BuildObject(child, world, parent, created);
}

}  // namespace

ObjectRef BuildObject(const ObjectDesc& desc, World& world, ObjectRef parent,
                      std::vector<BuiltBehaviour>& created) {
  GameObject& object = BuildNode(desc, desc.name, world, parent, created);
  object.SetLocalPosition(desc.position);
  object.SetLocalRotation(desc.rotation);
  object.SetLocalScale(desc.scale);
  BuildChildren(desc, world, object.Self(), created);
  return object.Self();
}

ObjectRef BuildInstance(const ObjectDesc& desc, std::string name, Vec3 position, Quat rotation,
                        World& world, ObjectRef parent, std::vector<BuiltBehaviour>& created) {
  GameObject& object = BuildNode(desc, std::move(name), world, parent, created);
  object.SetLocalScale(desc.scale);
  // Position and rotation are world values, so they are set after BuildNode has attached the
  // parent; the scale above is relative to that parent.
  object.SetPosition(position);
  object.SetRotation(rotation);
  BuildChildren(desc, world, object.Self(), created);
  return object.Self();
}

void ResolveObjectFields(const std::vector<BuiltBehaviour>& built, const ObjectFinder& find) {
  for (const auto& [behaviour, desc] : built) {
    // The index selects an entry of the class's field table, and that field must be an ObjectRef,
    // because the cast relies on it.
    for (const auto& [fieldIndex, objectName] : desc->objectFields) {
      *static_cast<ObjectRef*>(desc->entry->fields[fieldIndex].address(*behaviour)) =
          find(objectName);
    }
  }
}

ObjectDesc Snapshot(const GameObject& object, const BehaviourRegistry& registry) {
  ObjectDesc desc;
  desc.name = object.name;
  desc.tag = object.tag;
  desc.active = object.activeSelf();
  desc.position = object.localPosition();
  desc.rotation = object.localRotation();
  desc.scale = object.localScale();
  desc.sprite = object.sprite;
  desc.text = object.text;
  desc.collider = object.collider;
  desc.body = object.body;
  desc.body3d = object.body3d;
  desc.onPress = object.onPress;
  desc.particles = object.particles;
  if (object.audio) {
    desc.audio = AudioSourceDesc{object.audio->clip, object.audio->loop, object.audio->playOnStart,
                                 object.audio->volume};
  }
  for (const auto& behaviour : object.behaviours) {
    const BehaviourRegistry::Entry* entry = registry.EntryOf(*behaviour);
    assert(entry && "behaviour class not registered");
    std::shared_ptr<Behaviour> prototype = entry->create();
    CopyFields(entry->fields, *behaviour, *prototype);
    prototype->enabled = behaviour->enabled;
    // With no names listed here, ResolveObjectFields leaves a copy's fields as CopyFields set
    // them.
    desc.behaviours.push_back({entry, std::move(prototype), {}});
  }
  // A child that is gone or marked removed is left out together with everything below it.
  for (const ObjectRef& child : object.Children())
    if (const GameObject* c = child.Get(); c && !c->removed())
      desc.children.push_back(Snapshot(*c, registry));
  return desc;
}

}  // namespace gemtide
