#include "platform/prefab.h"

#include <cassert>

namespace gemtide {

ObjectRef BuildObject(const ObjectDesc& desc, World& world, ObjectRef parent,
                      std::vector<BuiltBehaviour>& created) {
  ObjectRef ref = world.Create(desc.name);
  GameObject& object = *ref;
  object.tag = desc.tag;
  object.SetActive(desc.active);
  if (parent) object.SetParent(parent);
  object.SetLocalPosition(desc.position);
  object.SetLocalRotation(desc.rotation);
  object.SetLocalScale(desc.scale);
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
    CopyFields(b.entry->fields, *b.prototype, *behaviour);
    behaviour->object = ref;
    behaviour->enabled = b.prototype->enabled;
    created.push_back({behaviour.get(), &b});
    object.behaviours.push_back(std::move(behaviour));
  }
  for (const ObjectDesc& child : desc.children) BuildObject(child, world, ref, created);
  return ref;
}

void ResolveObjectFields(const std::vector<BuiltBehaviour>& built, const ObjectFinder& find) {
  for (const auto& [behaviour, desc] : built) {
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
    desc.behaviours.push_back({entry, std::move(prototype), {}});
  }
  for (const ObjectRef& child : object.Children())
    if (const GameObject* c = child.Get(); c && !c->removed())
      desc.children.push_back(Snapshot(*c, registry));
  return desc;
}

}  // namespace gemtide
