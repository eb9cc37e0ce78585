// Reads scene files: JSON text into the descriptions the engine builds. Every key and every
// behaviour field is checked against what the engine knows, and a fault names its place.
#include "platform/scene_data.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <utility>

#include "platform/json_errors.h"

namespace gemtide {
namespace {

using Json = nlohmann::json;

// Readers throw the Error and ParseScene returns it: passing a status up the tree by hand
// would double every reader. Nothing thrown here leaves this file.
using json_errors::Fail;
using json_errors::Quoted;
using json_errors::Shown;
using json_errors::Unexpected;

// Places read `object "Board", behaviour Main, field "_gridWidth"`; "" is the file's top.
std::string Within(const std::string& where, std::string_view part) {
  return where.empty() ? std::string(part) : where + ", " + std::string(part);
}
std::string Item(const std::string& list, size_t index) {
  return list + "[" + std::to_string(index) + "]";
}

// Reading objects and showing values recurse into the JSON, so deeper text is refused before
// it is read: the real scenes nest fewer than ten levels.
constexpr int kMaxDepth = 100;
std::string NestedTooDeep() {
  return "nested deeper than " + std::to_string(kMaxDepth) + " levels";
}

// The offset of the bracket that opens level kMaxDepth + 1, if the text has one.
std::optional<size_t> TooDeep(std::string_view text) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '"') inString = false;
      if (c == '\\') ++i;  // the escaped character cannot end the string
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxDepth) return i;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return std::nullopt;
}

void Read(const Json& v, int& out, const std::string& at) {
  if (!v.is_number_integer()) Unexpected(at, "an integer", v);
  const bool fits = v.is_number_unsigned() ? std::in_range<int>(v.get<uint64_t>())
                                           : std::in_range<int>(v.get<int64_t>());
  if (!fits) Unexpected(at, "a 32-bit integer", v);
  out = v.get<int>();
}

// Converting a number beyond float range is undefined.
bool IsFloat(const Json& v) {
  return v.is_number() && std::abs(v.get<double>()) <= std::numeric_limits<float>::max();
}

void Read(const Json& v, float& out, const std::string& at) {
  if (!IsFloat(v)) Unexpected(at, v.is_number() ? "a number in float range" : "a number", v);
  out = v.get<float>();
}

void Read(const Json& v, bool& out, const std::string& at) {
  if (!v.is_boolean()) Unexpected(at, "true or false", v);
  out = v.get<bool>();
}

void Read(const Json& v, std::string& out, const std::string& at) {
  if (!v.is_string()) Unexpected(at, "a string", v);
  out = v.get<std::string>();
}

template <size_t N>
std::array<float, N> ReadNumbers(const Json& v, std::string_view form, const std::string& at) {
  if (!v.is_array() || v.size() != N || !std::ranges::all_of(v, IsFloat)) Unexpected(at, form, v);
  std::array<float, N> numbers;
  std::ranges::transform(v, numbers.begin(), [](const Json& n) { return n.get<float>(); });
  return numbers;
}

void Read(const Json& v, Vec2& out, const std::string& at) {
  const auto [x, y] = ReadNumbers<2>(v, "[x, y]", at);
  out = {x, y};
}

void Read(const Json& v, Vec3& out, const std::string& at) {
  const auto [x, y, z] = ReadNumbers<3>(v, "[x, y, z]", at);
  out = {x, y, z};
}

void Read(const Json& v, Quat& out, const std::string& at) {
  const auto [x, y, z] = ReadNumbers<3>(v, "Euler angles [x, y, z] in degrees", at);
  out = Quat::Euler(x, y, z);
}

void Read(const Json& v, Color& out, const std::string& at) {
  constexpr std::string_view kForm = "a colour [r, g, b] or [r, g, b, a], each in 0..1";
  const auto inRange = [](const Json& c) {
    return c.is_number() && c.get<double>() >= 0 && c.get<double>() <= 1;
  };
  const size_t count = v.is_array() ? v.size() : 0;
  if ((count != 3 && count != 4) || !std::ranges::all_of(v, inRange)) Unexpected(at, kForm, v);
  out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(),
         v.size() == 4 ? v[3].get<float>() : 1};
}

void Read(const Json& v, std::vector<Color>& out, const std::string& at) {
  if (!v.is_array() || v.empty()) Unexpected(at, "a non-empty array of colours", v);
  out.assign(v.size(), Color{});
  for (size_t i = 0; i < v.size(); ++i) Read(v[i], out[i], Within(at, "item " + std::to_string(i)));
}

template <class E>
void ReadChoice(const Json& v, E& out,
                std::initializer_list<std::pair<std::string_view, E>> choices,
                std::string_view expected, const std::string& at) {
  const auto choice = std::ranges::find_if(choices, [&v](const auto& c) {
    return v.is_string() && v.get_ref<const std::string&>() == c.first;
  });
  if (choice == choices.end()) Unexpected(at, expected, v);
  out = choice->second;
}

void Read(const Json& v, TextAlign& out, const std::string& at) {
  ReadChoice(
      v, out,
      {{"left", TextAlign::Left}, {"center", TextAlign::Center}, {"right", TextAlign::Right}},
      "\"left\", \"center\" or \"right\"", at);
}

void Read(const Json& v, Collider2D::Shape& out, const std::string& at) {
  ReadChoice(v, out, {{"box", Collider2D::Shape::Box}, {"circle", Collider2D::Shape::Circle}},
             "\"box\" or \"circle\"", at);
}

// Declared ahead so that Bind finds them.
void Read(const Json& v, SpriteRenderer& out, const std::string& at);
void Read(const Json& v, TextLabel& out, const std::string& at);
void Read(const Json& v, Collider2D& out, const std::string& at);
void Read(const Json& v, RigidBody2D& out, const std::string& at);
void Read(const Json& v, RigidBody3D& out, const std::string& at);
void Read(const Json& v, PressBinding& out, const std::string& at);
void Read(const Json& v, ParticleEmitter& out, const std::string& at);
void Read(const Json& v, Camera& out, const std::string& at);

// A component given in the file replaces the object's "none".
template <class T>
void Read(const Json& v, std::optional<T>& out, const std::string& at) {
  Read(v, out.emplace(), at);
}

struct Key {
  std::string_view name;
  std::function<void(const Json& value, const std::string& at)> read;
};

// A key read straight into `out`.
template <class T>
Key Bind(std::string_view name, T& out) {
  return {name, [&out](const Json& v, const std::string& at) { Read(v, out, at); }};
}
void ReadElsewhere(const Json&, const std::string&) {}

// Reads an object key by key; a key without a reader is a fault, an absent one keeps its default.
void ReadMembers(const Json& object, const std::string& where, std::initializer_list<Key> keys) {
  if (!object.is_object()) Unexpected(where, "an object", object);
  for (const auto& item : object.items()) {
    const auto key = std::ranges::find(keys, item.key(), &Key::name);
    if (key == keys.end()) Fail(where, "unknown key " + Quoted(item.key()));
    key->read(item.value(), Within(where, item.key()));
  }
}

// A clip names a placed object; whether one of that name is placed is checked once the whole
// file is read, since it may come later.
Key BindClip(std::string& out) {
  return {"clip", [&out](const Json& v, const std::string& at) {
            if (!v.is_string() || v.get_ref<const std::string&>().empty())
              Unexpected(at, "the name of a placed object", v);
            out = v.get<std::string>();
          }};
}

void Read(const Json& v, SpriteRenderer& out, const std::string& at) {
  ReadMembers(v, at,
              {Bind("sprite", out.sprite), Bind("color", out.color), Bind("visible", out.visible),
               Bind("size", out.size), Bind("pivot", out.pivot), BindClip(out.clip)});
}

void Read(const Json& v, TextLabel& out, const std::string& at) {
  static_assert(TextLabel::kMaxOutline == 0.25f, "the message below names the range");
  const auto readOutline = [&out](const Json& width, const std::string& where) {
    if (!IsFloat(width) || width.get<float>() < 0 || width.get<float>() > TextLabel::kMaxOutline)
      Unexpected(where, "a share of the font size in 0..0.25", width);
    out.outline = width.get<float>();
  };
  ReadMembers(v, at,
              {Bind("text", out.text),
               Bind("fontSize", out.fontSize),
               Bind("color", out.color),
               Bind("alignment", out.alignment),
               Bind("characterSize", out.characterSize),
               Bind("bold", out.bold),
               Bind("offset", out.offset),
               {"outline", readOutline},
               Bind("outlineColor", out.outlineColor)});
}

void Read(const Json& v, Collider2D& out, const std::string& at) {
  ReadMembers(v, at,
              {Bind("shape", out.shape), Bind("size", out.size), Bind("radius", out.radius),
               Bind("offset", out.offset)});
}

void Read(const Json& v, RigidBody2D& out, const std::string& at) {
  ReadMembers(v, at,
              {Bind("velocity", out.velocity), Bind("gravityScale", out.gravityScale),
               Bind("linearDrag", out.linearDrag), Bind("mass", out.mass)});
}

void Read(const Json& v, RigidBody3D& out, const std::string& at) {
  ReadMembers(v, at, {Bind("velocity", out.velocity)});
}

void Read(const Json& v, PressBinding& out, const std::string& at) {
  ReadMembers(v, at, {Bind("behaviour", out.behaviour), Bind("operation", out.operation)});
}

// A number that sizes what is made from it: past `most`, a fault that names the limit.
template <class T>
Key BindAtMost(std::string_view name, T& out, int most) {
  return {name, [&out, most](const Json& v, const std::string& at) {
            Read(v, out, at);
            if (out > static_cast<T>(most)) Unexpected(at, "at most " + std::to_string(most), v);
          }};
}

void Read(const Json& v, ParticleEmitter& out, const std::string& at) {
  constexpr int kMost = ParticleEmitter::kMaxParticles;
  ReadMembers(v, at,
              {Bind("sprite", out.sprite), BindAtMost("burst", out.burst, kMost),
               BindAtMost("rate", out.rate, kMost), Bind("colors", out.colors),
               Bind("speedMin", out.speedMin), Bind("speedMax", out.speedMax),
               Bind("lifetime", out.lifetime), Bind("sizeStart", out.sizeStart),
               Bind("sizeEnd", out.sizeEnd), Bind("gravity", out.gravity), Bind("spin", out.spin),
               Bind("fade", out.fade), Bind("steps", out.steps), BindClip(out.clip)});
}

void Read(const Json& v, Camera& out, const std::string& at) {
  ReadMembers(v, at, {Bind("position", out.position), Bind("halfHeight", out.halfHeight)});
}

// The "name" of an object or template, or the "type" of a behaviour.
std::string ReadRequired(const Json& object, const char* key, const std::string& at) {
  if (!object.is_object()) Unexpected(at, "an object", object);
  const auto value = object.find(key);
  if (value == object.end()) Fail(at, "missing key " + Quoted(key));
  if (!value->is_string() || value->get_ref<const std::string&>().empty())
    Unexpected(Within(at, key), "a non-empty string", *value);
  return value->get<std::string>();
}

// A name that must be a key of `known`.
template <class Names>
const std::string& KnownName(const Json& v, const Names& known, std::string_view kind,
                             const std::string& at) {
  if (!v.is_string()) Unexpected(at, "the name of a " + std::string(kind), v);
  const std::string& name = v.get_ref<const std::string&>();
  if (!known.contains(name)) Fail(at, "no " + std::string(kind) + " named " + Quoted(name));
  return name;
}

std::optional<size_t> FieldIndex(const BehaviourRegistry::Entry& entry, std::string_view name) {
  for (size_t i = 0; i < entry.fields.size(); ++i)
    if (entry.fields[i].name == name) return i;
  return std::nullopt;
}

// The components among those a behaviour may need that the description gives its object.
std::vector<Component> CarriedBy(const ObjectDesc& desc) {
  std::vector<Component> carried;
  if (desc.sprite) carried.push_back(Component::Sprite);
  if (desc.text) carried.push_back(Component::Text);
  if (desc.body || desc.body3d) carried.push_back(Component::RigidBody);
  return carried;
}

// What a wired object or template lacks of `needs`, worded for a fault; none when it has all.
std::optional<std::string> Lacking(const std::vector<Component>& needs,
                                   const std::vector<Component>& carried, std::string_view kind,
                                   const std::string& name) {
  for (const Component component : needs)
    if (std::ranges::find(carried, component) == carried.end())
      return "the " + std::string(kind) + " " + Quoted(name) + " has no " +
             std::string(ComponentName(component));
  return std::nullopt;
}

// What a wired object or template lacks of the field's needs, or carries of what it refuses,
// worded for a fault; none when it fits.
std::optional<std::string> Unfit(const FieldInfo& field, const std::vector<Component>& carried,
                                 std::string_view kind, const std::string& name) {
  if (std::optional<std::string> lacking = Lacking(field.needs, carried, kind, name))
    return lacking;
  for (const Component component : field.refuses)
    if (std::ranges::find(carried, component) != carried.end())
      return "the " + std::string(kind) + " " + Quoted(name) + " has a " +
             std::string(ComponentName(component)) + ", which this field cannot take";
  return std::nullopt;
}

struct PreparedOverride {
  std::string option;  // as the command line gave it, for faults
  const BehaviourRegistry::Entry* entry;
  size_t field;
  Json value;
};

class SceneReader {
 public:
  SceneReader(const BehaviourRegistry& registry, const std::vector<FieldOverride>& overrides)
      : registry_(registry) {
    for (const FieldOverride& o : overrides) {
      const std::string option = "--set " + o.behaviour + "." + o.field + "=" + o.value;
      const BehaviourRegistry::Entry* entry = registry_.Find(o.behaviour);
      if (!entry) Fail(option, "unknown behaviour type " + Quoted(o.behaviour));
      const std::optional<size_t> field = FieldIndex(*entry, o.field);
      if (!field) Fail(option, "behaviour " + o.behaviour + " has no field " + Quoted(o.field));
      Json value = Json::parse(o.value, nullptr, false);
      if (value.is_discarded()) {
        value = o.value;  // a bare word
      } else if (TooDeep(o.value)) {
        Fail(option, NestedTooDeep());
      }
      overrides_.push_back({option, entry, *field, std::move(value)});
    }
  }

  SceneData ReadScene(const Json& root) {
    if (!root.is_object()) Unexpected("", "an object at the top", root);
    if (!root.contains("name")) Fail("", "missing key \"name\"");
    const Json none = Json::array();
    const Json* templates = &none;
    const Json* objects = &none;
    const auto readSounds = [this](const Json& v, const std::string& at) { ReadSounds(v, at); };
    // Templates and objects come last: they refer to sounds and to one another.
    ReadMembers(
        root, "",
        {Bind("name", scene_.name), Bind("camera", scene_.camera), Key{"sounds", readSounds},
         Key{"templates", [&](const Json& v, const std::string&) { templates = &v; }},
         Key{"objects", [&](const Json& v, const std::string&) { objects = &v; }}});
    DeclareTemplates(*templates);
    for (size_t i = 0; i < declared_.size(); ++i) {
      ReadObject((*templates)[i], declared_[i]->root, "template", "", Item("templates", i));
    }
    ReadObjects(*objects, scene_.objects, "object", "", "objects");
    // A field may name an object placed later in the file.
    for (const auto& [name, at] : objectNames_)
      if (!placed_.contains(name)) Fail(at, "no placed object named " + Quoted(name));
    // A clip is the named object's sprite rectangle, so the object needs a sprite.
    for (const auto& [name, at] : clipNames_) {
      if (!placed_.contains(name)) Fail(at, "no placed object named " + Quoted(name));
      if (Lacking({Component::Sprite}, placed_.find(name)->second, "placed object", name))
        Fail(at, "the placed object " + Quoted(name) + " has no sprite to clip to");
    }
    // The game reads the components its fields need from what they name, without looking.
    for (const Wiring& wiring : wirings_) {
      const std::optional<std::string> unfit =
          wiring.isTemplate
              ? Unfit(*wiring.info, CarriedBy(scene_.templates.find(wiring.name)->second->root),
                      "template", wiring.name)
              : Unfit(*wiring.info, placed_.find(wiring.name)->second, "placed object",
                      wiring.name);
      if (unfit) Fail(wiring.at, *unfit);
    }
    for (const Wiring& wiring : wirings_)
      if (wiring.info->exclusive) CheckExclusive(wiring);
    return std::move(scene_);
  }

 private:
  // What one field names: one per name, a template list's items each.
  struct Wiring {
    size_t behaviour;       // the count of behaviours read when its field was
    size_t index;           // of the field in its class
    const FieldInfo* info;  // the registry's, which outlives the reader
    bool isTemplate;        // else a placed object
    std::string name;       // of what the field names
    std::string at;
  };

  void ReadSounds(const Json& sounds, const std::string& at) {
    if (!sounds.is_object()) Unexpected(at, "an object of sound recipes by name", sounds);
    for (const auto& item : sounds.items()) {
      if (!item.value().is_object())
        Unexpected(Within(at, Quoted(item.key())), "a recipe object", item.value());
      scene_.sounds[item.key()] = item.value().dump();
    }
  }

  // All are named before any is read, so templates may refer to one another in any order.
  void DeclareTemplates(const Json& templates) {
    if (!templates.is_array()) Unexpected("templates", "an array of objects", templates);
    for (size_t i = 0; i < templates.size(); ++i) {
      const std::string at = Item("templates", i);
      auto declared = std::make_shared<Template>();
      declared->name = ReadRequired(templates[i], "name", at);
      if (!scene_.templates.emplace(declared->name, declared).second)
        Fail(at, "duplicate template name " + Quoted(declared->name));
      declared_.push_back(std::move(declared));
    }
  }

  void ReadObjects(const Json& list, std::vector<ObjectDesc>& out, std::string_view kind,
                   const std::string& parentPath, const std::string& at) {
    if (!list.is_array()) Unexpected(at, "an array of objects", list);
    for (size_t i = 0; i < list.size(); ++i)
      ReadObject(list[i], out.emplace_back(), kind, parentPath, Item(at, i));
  }

  void ReadObject(const Json& object, ObjectDesc& desc, std::string_view kind,
                  const std::string& parentPath, const std::string& at) {
    desc.name = ReadRequired(object, "name", at);
    // The engine finds a placed object by name: the first one placed of that name.
    const bool firstOfName = kind == "object" && placed_.try_emplace(desc.name).second;
    const std::string path = parentPath.empty() ? desc.name : parentPath + "/" + desc.name;
    const std::string where = std::string(kind) + " " + Quoted(path);
    const auto readAudio = [&](const Json& v, const std::string& a) {
      ReadAudio(v, desc.audio.emplace(), a);
    };
    const auto readBehaviours = [&](const Json& v, const std::string& a) {
      ReadBehaviours(v, desc.behaviours, where, a);
    };
    const auto readChildren = [&](const Json& v, const std::string& a) {
      ReadObjects(v, desc.children, kind, path, a);
    };
    ReadMembers(object, where,
                {Key{"name", ReadElsewhere}, Bind("tag", desc.tag), Bind("active", desc.active),
                 Bind("position", desc.position), Bind("rotation", desc.rotation),
                 Bind("scale", desc.scale), Bind("sprite", desc.sprite), Bind("text", desc.text),
                 Bind("collider", desc.collider), Bind("rigidbody", desc.body),
                 Bind("rigidbody3d", desc.body3d), Bind("onPress", desc.onPress),
                 Bind("developer", desc.developer), Bind("particles", desc.particles),
                 Key{"audio", readAudio}, Key{"behaviours", readBehaviours},
                 Key{"children", readChildren}});
    if (desc.onPress) CheckPressBinding(desc, Within(where, "onPress"));
    const std::vector<Component> carried = CarriedBy(desc);
    if (firstOfName) placed_[desc.name] = carried;
    for (const BehaviourDesc& behaviour : desc.behaviours)
      if (const std::optional<std::string> lacking =
              Lacking(behaviour.entry->objectNeeds, carried, kind, desc.name))
        Fail(Within(where, "behaviour " + behaviour.entry->name), *lacking);
    if (desc.sprite && !desc.sprite->clip.empty())
      clipNames_.emplace_back(desc.sprite->clip, Within(Within(where, "sprite"), "clip"));
    if (desc.particles && !desc.particles->clip.empty())
      clipNames_.emplace_back(desc.particles->clip, Within(Within(where, "particles"), "clip"));
  }

  // The game tells the field's instances from all others by their name alone.
  void CheckExclusive(const Wiring& wiring) const {
    if (placed_.contains(wiring.name))
      Fail(wiring.at, "a placed object is also named " + Quoted(wiring.name) +
                          ", and copies of it would pass for the template's instances");
    for (const Wiring& other : wirings_)
      if (&other != &wiring && other.isTemplate && other.name == wiring.name)
        Fail(wiring.at, "the template " + Quoted(wiring.name) + " is also named by " + other.at +
                            ", and this field needs a template of its own");
  }

  // The bound operation must be one the object's own behaviour of that class offers.
  static void CheckPressBinding(const ObjectDesc& desc, const std::string& at) {
    const PressBinding& binding = *desc.onPress;
    const auto behaviour = std::ranges::find_if(desc.behaviours, [&](const BehaviourDesc& b) {
      return b.entry->name == binding.behaviour;
    });
    if (behaviour == desc.behaviours.end())
      Fail(at, "the object has no behaviour " + Quoted(binding.behaviour));
    if (!behaviour->entry->FindOperation(binding.operation))
      Fail(at, binding.behaviour + " has no operation " + Quoted(binding.operation));
    if (!desc.collider) Fail(at, "a press binding needs a collider on the object");
  }

  void ReadAudio(const Json& audio, AudioSourceDesc& out, const std::string& at) {
    const auto readClip = [&](const Json& v, const std::string& a) {
      out.clip = KnownName(v, scene_.sounds, "sound", a);
    };
    ReadMembers(audio, at,
                {Key{"clip", readClip}, Bind("loop", out.loop),
                 Bind("playOnStart", out.playOnStart), Bind("volume", out.volume)});
  }

  void ReadBehaviours(const Json& list, std::vector<BehaviourDesc>& out, const std::string& where,
                      const std::string& at) {
    if (!list.is_array()) Unexpected(at, "an array of behaviours", list);
    for (size_t i = 0; i < list.size(); ++i) {
      const Json& behaviour = list[i];
      const std::string itemAt = Item(at, i);
      const std::string type = ReadRequired(behaviour, "type", itemAt);
      const BehaviourRegistry::Entry* entry = registry_.Find(type);
      // Checked before the description exists: a template's descriptions are walked when
      // the scene is let go, also after a fault.
      if (!entry) Fail(where, "unknown behaviour type " + Quoted(type));
      BehaviourDesc& desc = out.emplace_back();
      desc.entry = entry;
      desc.prototype = entry->create();
      const std::string here = Within(where, "behaviour " + desc.entry->name);
      const Json noFields = Json::object();
      const Json* fields = &noFields;
      const auto readFields = [&fields](const Json& v, const std::string& a) {
        if (!v.is_object()) Unexpected(a, "an object", v);
        fields = &v;
      };
      ReadMembers(behaviour, here,
                  {Key{"type", ReadElsewhere}, Bind("enabled", desc.prototype->enabled),
                   Key{"fields", readFields}});
      ReadFields(*fields, desc, here);
    }
  }

  // The file gives every declared field, checked on its own; overrides then replace values.
  void ReadFields(const Json& fields, BehaviourDesc& desc, const std::string& where) {
    ++behavioursRead_;
    for (const auto& item : fields.items())
      if (!FieldIndex(*desc.entry, item.key())) Fail(where, "unknown field " + Quoted(item.key()));
    for (size_t i = 0; i < desc.entry->fields.size(); ++i) {
      const std::string& name = desc.entry->fields[i].name;
      const auto value = fields.find(name);
      if (value == fields.end()) Fail(where, "missing field " + Quoted(name));
      SetField(desc, i, *value, Within(where, "field " + Quoted(name)));
    }
    for (PreparedOverride& o : overrides_) {
      if (o.entry != desc.entry) continue;
      SetField(desc, o.field, o.value, o.option);
    }
  }

  void SetField(BehaviourDesc& desc, size_t index, const Json& value, const std::string& at) {
    const FieldInfo& field = desc.entry->fields[index];
    void* address = field.address(*desc.prototype);
    // An override replaces what the file named.
    std::erase_if(wirings_, [&](const Wiring& w) {
      return w.behaviour == behavioursRead_ && w.index == index;
    });
    switch (field.kind) {
      case FieldKind::Int:
        Read(value, *static_cast<int*>(address), at);
        break;
      case FieldKind::Float:
        Read(value, *static_cast<float*>(address), at);
        break;
      case FieldKind::Bool:
        Read(value, *static_cast<bool*>(address), at);
        break;
      case FieldKind::String:
        Read(value, *static_cast<std::string*>(address), at);
        break;
      case FieldKind::Position:
        Read(value, *static_cast<Vec3*>(address), at);
        break;
      case FieldKind::Template:
        *static_cast<TemplateRef*>(address) = ReadTemplate(value, at);
        Wire(field, index, true, value.get<std::string>(), at);
        break;
      case FieldKind::Object:
        // The engine finds the object by this name when it builds the scene.
        if (!value.is_string()) Unexpected(at, "the name of a placed object", value);
        objectNames_.emplace_back(value.get<std::string>(), at);
        std::erase_if(desc.objectFields, [index](const auto& f) { return f.first == index; });
        desc.objectFields.emplace_back(index, value.get<std::string>());
        Wire(field, index, false, value.get<std::string>(), at);
        break;
      case FieldKind::Sound:
        static_cast<Sound*>(address)->name = KnownName(value, scene_.sounds, "sound", at);
        break;
      case FieldKind::TemplateList: {
        if (!value.is_array()) Unexpected(at, "an array of template names", value);
        std::vector<TemplateRef> list;
        for (size_t i = 0; i < value.size(); ++i) {
          const std::string itemAt = Within(at, "item " + std::to_string(i));
          list.push_back(ReadTemplate(value[i], itemAt));
          Wire(field, index, true, value[i].get<std::string>(), itemAt);
        }
        *static_cast<std::vector<TemplateRef>*>(address) = std::move(list);
        break;
      }
    }
    if (const std::optional<std::string> expected = BrokenConstraint(field, *desc.prototype))
      Unexpected(at, *expected, value);
  }

  // What a field names is checked against its constraints once the whole file is read
  // (templates and objects may come later).
  void Wire(const FieldInfo& field, size_t index, bool isTemplate, std::string name,
            const std::string& at) {
    wirings_.push_back({behavioursRead_, index, &field, isTemplate, std::move(name), at});
  }

  TemplateRef ReadTemplate(const Json& v, const std::string& at) const {
    return scene_.templates.find(KnownName(v, scene_.templates, "template", at))->second;
  }

  const BehaviourRegistry& registry_;
  std::vector<PreparedOverride> overrides_;
  SceneData scene_;
  std::vector<std::shared_ptr<Template>> declared_;  // file order; named before any is read

  // Placed objects by name, with the components they carry.
  std::map<std::string, std::vector<Component>, std::less<>> placed_;
  std::vector<std::pair<std::string, std::string>> objectNames_;  // name, where it is named
  std::vector<std::pair<std::string, std::string>> clipNames_;    // name, where it is named
  std::vector<Wiring> wirings_;
  size_t behavioursRead_ = 0;
};

// nlohmann counts the offending byte from 1; editors want its line and column.
std::string LineColumn(std::string_view text, size_t byte) {
  const size_t offset = std::min(byte == 0 ? 0 : byte - 1, text.size());
  const std::string_view before = text.substr(0, offset);
  const size_t lineStart = before.rfind('\n');
  const size_t column = offset - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1;
  return std::to_string(1 + std::ranges::count(before, '\n')) + ":" + std::to_string(column);
}

// nlohmann's message after `mark`: "] " ends its tag, and in a parse error ": " its place.
std::string Detail(const Json::exception& e, std::string_view mark) {
  const std::string_view text = e.what();
  const size_t start = text.find(mark);
  return std::string(start == std::string_view::npos ? text : text.substr(start + mark.size()));
}

}  // namespace

Result<FieldOverride> ParseFieldOverride(std::string_view text) {
  const std::string fault = "--set " + std::string(text) + ": expected Behaviour.field=VALUE, ";
  const size_t equals = text.find('=');
  if (equals == std::string_view::npos) return Error{fault + "found no '='"};
  const size_t dot = text.substr(0, equals).find('.');
  if (dot == std::string_view::npos) return Error{fault + "found no '.' before the '='"};
  FieldOverride o{std::string(text.substr(0, dot)),
                  std::string(text.substr(dot + 1, equals - dot - 1)),
                  std::string(text.substr(equals + 1))};
  if (o.behaviour.empty()) return Error{fault + "the behaviour is empty"};
  if (o.field.empty()) return Error{fault + "the field is empty"};
  if (o.value.empty()) return Error{fault + "the value is empty"};
  return o;
}

Result<SceneData> LoadScene(const std::filesystem::path& folder, std::string_view name,
                            const BehaviourRegistry& registry,
                            const std::vector<FieldOverride>& overrides) {
  const std::filesystem::path file = folder / (std::string(name) + ".json");
  if (std::error_code error; !std::filesystem::is_regular_file(file, error))
    return Error{file.string() + ": no such scene file"};
  std::ifstream in(file, std::ios::binary);
  if (!in) return Error{file.string() + ": cannot open the file"};
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return ParseScene(text, file, registry, overrides);
}

Result<SceneData> ParseScene(std::string_view json, const std::filesystem::path& file,
                             const BehaviourRegistry& registry,
                             const std::vector<FieldOverride>& overrides) {
  try {
    if (const std::optional<size_t> deep = TooDeep(json))
      return Error{file.string() + ":" + LineColumn(json, *deep + 1) +
                   ": malformed JSON: " + NestedTooDeep()};
    const Json root = Json::parse(json.begin(), json.end());
    SceneData scene = SceneReader(registry, overrides).ReadScene(root);
    scene.file = file;
    return scene;
  } catch (const Error& fault) {
    return Error{file.string() + ": " + fault.message};
  } catch (const Json::parse_error& e) {
    return Error{file.string() + ":" + LineColumn(json, e.byte) +
                 ": malformed JSON: " + Detail(e, ": ")};
  } catch (const Json::exception& e) {
    // Out-of-range numbers; the reader asks nothing it has not checked.
    return Error{file.string() + ": malformed JSON: " + Detail(e, "] ")};
  }
}

namespace {
void ForgetTemplateFields(const ObjectDesc& desc) {
  for (const BehaviourDesc& b : desc.behaviours) {
    for (const FieldInfo& field : b.entry->fields) {
      if (field.kind == FieldKind::Template)
        static_cast<TemplateRef*>(field.address(*b.prototype))->reset();
      if (field.kind == FieldKind::TemplateList)
        static_cast<std::vector<TemplateRef>*>(field.address(*b.prototype))->clear();
    }
  }
  for (const ObjectDesc& child : desc.children) ForgetTemplateFields(child);
}
}  // namespace

SceneData::~SceneData() {
  for (const auto& [name, t] : templates)
    if (t) ForgetTemplateFields(t->root);
}

}  // namespace gemtide
