// The base of every scene behaviour, and the declaration of a behaviour's public fields.
//
// The engine calls SetUp when the scene is built (or the object instantiated), Start before
// the behaviour's first frame step, Update once per frame, OnGui in every interface pass.
// Behaviours override these and declare nothing virtual of their own.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/audio.h"
#include "platform/components.h"
#include "platform/math.h"
#include "platform/scene.h"

namespace gemtide {

class Engine;
struct Template;
using TemplateRef = std::shared_ptr<const Template>;

class Behaviour {
 public:
  virtual ~Behaviour() = default;
  virtual void SetUp() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void OnGui() {}

  Engine* engine = nullptr;
  ObjectRef object;  // the scene object carrying this behaviour
  bool enabled = true;

 private:
  friend class Engine;
  bool started_ = false;
};

// The kinds a public field may have in scene data.
enum class FieldKind { Int, Float, Bool, String, Position, Template, Object, Sound, TemplateList };

struct FieldInfo {
  std::string name;
  FieldKind kind;
  std::function<void*(Behaviour&)> address;  // the member inside a behaviour of the class
  // Constraints the loader checks on every value it sets, from the file or from --set.
  std::optional<double> atLeast;   // Int and Float: the smallest value allowed
  std::optional<double> atMost;    // Int and Float: the largest value allowed
  bool nonEmpty = false;           // String and TemplateList: at least one character or item
  std::vector<Component> needs;    // Object, Template and TemplateList: what each named carries
  std::vector<Component> refuses;  // the same kinds: what none of them may carry
  // Template: no other template field names the same template, and no placed object has its
  // name (the game may copy one), so that its instances' name tells them from all others.
  bool exclusive = false;
};

// A public operation without arguments that scene data may bind to a press.
struct OperationInfo {
  std::string name;
  std::function<void(Behaviour&)> call;
};

// The kind of a member scene data can set; a member of any other type cannot be declared.
template <class M>
constexpr FieldKind KindOf() {
  if constexpr (std::is_same_v<M, int>)
    return FieldKind::Int;
  else if constexpr (std::is_same_v<M, float>)
    return FieldKind::Float;
  else if constexpr (std::is_same_v<M, bool>)
    return FieldKind::Bool;
  else if constexpr (std::is_same_v<M, std::string>)
    return FieldKind::String;
  else if constexpr (std::is_same_v<M, Vec3>)
    return FieldKind::Position;
  else if constexpr (std::is_same_v<M, TemplateRef>)
    return FieldKind::Template;
  else if constexpr (std::is_same_v<M, ObjectRef>)
    return FieldKind::Object;
  else if constexpr (std::is_same_v<M, Sound>)
    return FieldKind::Sound;
  else if constexpr (std::is_same_v<M, std::vector<TemplateRef>>)
    return FieldKind::TemplateList;
  else
    static_assert(sizeof(M) == 0, "no field kind for this member type");
}

// Constraints on one declared field, for the statement that declares it:
// `f.Add("_gridWidth", &Main::_gridWidth).AtLeast(0)`.
template <class M>
class FieldConstraints {
 public:
  explicit FieldConstraints(FieldInfo& field) : field_(field) {}
  FieldConstraints& AtLeast(M least) requires(std::is_same_v<M, int> || std::is_same_v<M, float>) {
    field_.atLeast = least;
    return *this;
  }
  FieldConstraints& AtMost(M most) requires(std::is_same_v<M, int> || std::is_same_v<M, float>) {
    field_.atMost = most;
    return *this;
  }
  FieldConstraints& NonEmpty() requires(std::is_same_v<M, std::string> ||
                                        std::is_same_v<M, std::vector<TemplateRef>>) {
    field_.nonEmpty = true;
    return *this;
  }
  FieldConstraints& Needs(Component component) requires(
      std::is_same_v<M, ObjectRef> || std::is_same_v<M, TemplateRef> ||
      std::is_same_v<M, std::vector<TemplateRef>>) {
    field_.needs.push_back(component);
    return *this;
  }
  FieldConstraints& Refuses(Component component) requires(
      std::is_same_v<M, ObjectRef> || std::is_same_v<M, TemplateRef> ||
      std::is_same_v<M, std::vector<TemplateRef>>) {
    field_.refuses.push_back(component);
    return *this;
  }
  FieldConstraints& Exclusive() requires(std::is_same_v<M, TemplateRef>) {
    field_.exclusive = true;
    return *this;
  }

 private:
  FieldInfo& field_;  // valid until the class's next field is added
};

// Collects a class's fields. Each behaviour class lists them once, in a static
// `Fields(FieldList<T>&)`, and the loader, the --set option and copying all use that list.
template <class T>
class FieldList {
 public:
  template <class M>
  FieldConstraints<M> Add(std::string name, M T::*m) {
    FieldInfo& field = fields_.emplace_back();
    field.name = std::move(name);
    field.kind = KindOf<M>();
    field.address = [m](Behaviour& b) -> void* { return &(static_cast<T&>(b).*m); };
    return FieldConstraints<M>(field);
  }
  void Operation(std::string name, void (T::*m)()) {
    operations_.push_back({std::move(name), [m](Behaviour& b) { (static_cast<T&>(b).*m)(); }});
  }
  // A component the object carrying the behaviour must have.
  void ObjectNeeds(Component component) { objectNeeds_.push_back(component); }
  std::vector<FieldInfo> Take() { return std::move(fields_); }
  std::vector<OperationInfo> TakeOperations() { return std::move(operations_); }
  std::vector<Component> TakeObjectNeeds() { return std::move(objectNeeds_); }

 private:
  std::vector<FieldInfo> fields_;
  std::vector<OperationInfo> operations_;
  std::vector<Component> objectNeeds_;
};

// What the field's constraints expect, worded for a fault ("at least 0"), when its value in
// `behaviour` breaks one.
std::optional<std::string> BrokenConstraint(const FieldInfo& field, Behaviour& behaviour);

// Copies every declared field from one behaviour to another of the same class.
void CopyFields(const std::vector<FieldInfo>& fields, Behaviour& from, Behaviour& to);

// Behaviour classes by the name scene data uses.
class BehaviourRegistry {
 public:
  struct Entry {
    std::string name;
    std::type_index type;
    std::function<std::unique_ptr<Behaviour>()> create;
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;
    std::vector<Component> objectNeeds;  // on the object carrying the behaviour
    const OperationInfo* FindOperation(std::string_view operation) const;
  };

  template <class T>
  void Add(std::string name) {
    FieldList<T> list;
    T::Fields(list);
    entries_.push_back({std::move(name), typeid(T), [] { return std::make_unique<T>(); },
                        list.Take(), list.TakeOperations(), list.TakeObjectNeeds()});
  }
  const Entry* Find(std::string_view name) const;
  // The entry whose class made `behaviour`.
  const Entry* EntryOf(const Behaviour& behaviour) const;

 private:
  std::vector<Entry> entries_;
};

}  // namespace gemtide
