// The base of every scene behaviour, and the declaration of a behaviour's public fields.
//
// The engine calls SetUp when the scene is built (or the object instantiated), Start before
// the behaviour's first frame step, Update once per frame, OnGui in every interface pass.
// Behaviours override these and declare nothing virtual of their own.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/audio.h"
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
};

// A public operation without arguments that scene data may bind to a press.
struct OperationInfo {
  std::string name;
  std::function<void(Behaviour&)> call;
};

// Collects a class's fields. Each behaviour class lists them once, in a static
// `Fields(FieldList<T>&)`, and the loader, the --set option and copying all use that list.
template <class T>
class FieldList {
 public:
  void Add(std::string name, int T::*m) { Push(std::move(name), FieldKind::Int, m); }
  void Add(std::string name, float T::*m) { Push(std::move(name), FieldKind::Float, m); }
  void Add(std::string name, bool T::*m) { Push(std::move(name), FieldKind::Bool, m); }
  void Add(std::string name, std::string T::*m) { Push(std::move(name), FieldKind::String, m); }
  void Add(std::string name, Vec3 T::*m) { Push(std::move(name), FieldKind::Position, m); }
  void Add(std::string name, TemplateRef T::*m) { Push(std::move(name), FieldKind::Template, m); }
  void Add(std::string name, ObjectRef T::*m) { Push(std::move(name), FieldKind::Object, m); }
  void Add(std::string name, Sound T::*m) { Push(std::move(name), FieldKind::Sound, m); }
  void Add(std::string name, std::vector<TemplateRef> T::*m) {
    Push(std::move(name), FieldKind::TemplateList, m);
  }
  void Operation(std::string name, void (T::*m)()) {
    operations_.push_back({std::move(name), [m](Behaviour& b) { (static_cast<T&>(b).*m)(); }});
  }
  std::vector<FieldInfo> Take() { return std::move(fields_); }
  std::vector<OperationInfo> TakeOperations() { return std::move(operations_); }

 private:
  template <class M>
  void Push(std::string name, FieldKind kind, M T::*m) {
    fields_.push_back(
        {std::move(name), kind, [m](Behaviour& b) -> void* { return &(static_cast<T&>(b).*m); }});
  }
  std::vector<FieldInfo> fields_;
  std::vector<OperationInfo> operations_;
};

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
    const OperationInfo* FindOperation(std::string_view operation) const;
  };

  template <class T>
  void Add(std::string name) {
    FieldList<T> list;
    T::Fields(list);
    entries_.push_back({std::move(name), typeid(T), [] { return std::make_unique<T>(); },
                        list.Take(), list.TakeOperations()});
  }
  const Entry* Find(std::string_view name) const;
  // The entry whose class made `behaviour`.
  const Entry* EntryOf(const Behaviour& behaviour) const;

 private:
  std::vector<Entry> entries_;
};

}  // namespace gemtide
