/*
 * Handles behaviours through their declared field lists: a field's address function gives an
 * untyped pointer, and its kind tells which type to cast it to. On that basis values are checked
 * against their constraints and copied between behaviours. The registry lookups find a class's
 * entry by its scene data name or by a live object's type.
 */
#include "platform/behaviour.h"

#include <array>
#include <cassert>
#include <charconv>

namespace gemtide {

namespace {
// A bound as the field's own type writes it: "0", "0.5".
std::string Spelled(double bound, FieldKind kind) {
  std::array<char, 32> text;
  char* const end = text.data() + text.size();
  // The cast to float keeps the text short: 0.1f widened to double would be written as
  // 0.10000000149011612, but as a float it is "0.1". No terminator is written, so the string is
  // built from the end pointer.
  const std::to_chars_result written =
      kind == FieldKind::Int ? std::to_chars(text.data(), end, static_cast<int>(bound))
                             : std::to_chars(text.data(), end, static_cast<float>(bound));
  return std::string(text.data(), written.ptr);
}
}  // namespace

// Reports only the first constraint broken, lower bound before upper. Bounds are inclusive: with
// AtLeast(0) on an int, 0 passes and -1 gives "at least 0".
std::optional<std::string> BrokenConstraint(const FieldInfo& field, Behaviour& behaviour) {
  const void* value = field.address(behaviour);
  if (field.atLeast || field.atMost) {
    assert(field.kind == FieldKind::Int || field.kind == FieldKind::Float);
    const double number = field.kind == FieldKind::Int ? *static_cast<const int*>(value)
                                                       : *static_cast<const float*>(value);
    if (field.atLeast && number < *field.atLeast)
      return "at least " + Spelled(*field.atLeast, field.kind);
    if (field.atMost && number > *field.atMost)
      return "at most " + Spelled(*field.atMost, field.kind);
  }
  if (field.nonEmpty) {
    if (field.kind == FieldKind::String && static_cast<const std::string*>(value)->empty())
      return "a non-empty string";
    if (field.kind == FieldKind::TemplateList &&
        static_cast<const std::vector<TemplateRef>*>(value)->empty())
      return "a non-empty array of template names";
  }
  return std::nullopt;
}

// Both behaviours must be of the class that declared the fields, since each address function casts
// to it unchecked.
void CopyFields(const std::vector<FieldInfo>& fields, Behaviour& from, Behaviour& to) {
  for (const FieldInfo& field : fields) {
    void* src = field.address(from);
    void* dst = field.address(to);
    // A new FieldKind needs its own case here, or its fields are silently left uncopied.
    switch (field.kind) {
      case FieldKind::Int:
        *static_cast<int*>(dst) = *static_cast<int*>(src);
        break;
      case FieldKind::Float:
        *static_cast<float*>(dst) = *static_cast<float*>(src);
        break;
      case FieldKind::Bool:
        *static_cast<bool*>(dst) = *static_cast<bool*>(src);
        break;
      case FieldKind::String:
        *static_cast<std::string*>(dst) = *static_cast<std::string*>(src);
        break;
      case FieldKind::Position:
        *static_cast<Vec3*>(dst) = *static_cast<Vec3*>(src);
        break;
      case FieldKind::Template:
        *static_cast<TemplateRef*>(dst) = *static_cast<TemplateRef*>(src);
        break;
      case FieldKind::Object:
        *static_cast<ObjectRef*>(dst) = *static_cast<ObjectRef*>(src);
        break;
      case FieldKind::Sound:
        *static_cast<Sound*>(dst) = *static_cast<Sound*>(src);
        break;
      case FieldKind::TemplateList:
        *static_cast<std::vector<TemplateRef>*>(dst) = *static_cast<std::vector<TemplateRef>*>(src);
        break;
    }
  }
}

// The pointer leads into entries_, so adding another class may invalidate it. With a repeated name
// the first one added wins.
const BehaviourRegistry::Entry* BehaviourRegistry::Find(std::string_view name) const {
  for (const Entry& e : entries_)
    if (e.name == name) return &e;
  return nullptr;
}

const BehaviourRegistry::Entry* BehaviourRegistry::EntryOf(const Behaviour& behaviour) const {
  // typeid sees the object's actual class, and the match is exact: a subclass does not find its
  // base's entry.
  for (const Entry& e : entries_)
    if (e.type == std::type_index(typeid(behaviour))) return &e;
  return nullptr;
}

const OperationInfo* BehaviourRegistry::Entry::FindOperation(std::string_view operation) const {
  for (const OperationInfo& o : operations)
    if (o.name == operation) return &o;
  return nullptr;
}

}  // namespace gemtide
