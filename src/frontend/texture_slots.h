// The textures a cache holds, each handed out as an id of its slot and that slot's generation
// (as ObjectRef refers to a scene object). Letting a texture go moves its slot's generation
// on, so an id kept from before, in a draw command of the last frame say, resolves to nothing,
// never to the picture that takes the slot next: ids compare equal only if they draw the same
// pixels, which is what lets a frame reuse what the last one drew.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct SDL_Texture;

namespace gemtide {

// Which cache an id is of.
enum class TextureSource : uint8_t { None, Sprite, Text };

struct TextureId {
  TextureSource source = TextureSource::None;
  uint32_t slot = 0;
  uint32_t generation = 0;  // slots start at 1: the default id names nothing
  explicit operator bool() const { return source != TextureSource::None; }
  bool operator==(const TextureId&) const = default;
};

class TextureSlots {
 public:
  explicit TextureSlots(TextureSource source) : source_(source) {}
  ~TextureSlots();
  TextureSlots(const TextureSlots&) = delete;
  TextureSlots& operator=(const TextureSlots&) = delete;

  // Takes the texture over; no id for none.
  TextureId Add(SDL_Texture* texture);
  // Destroys the texture; the id, and every copy of it, resolves to nothing from now on.
  // An id that resolves to nothing already is let be.
  void Release(TextureId id);
  // Releases every texture: the slots stay, with their generations moved on.
  void ReleaseAll();
  // The texture, or nullptr for an id released, of another cache, or of none.
  SDL_Texture* Resolve(TextureId id) const;
  size_t Count() const { return slots_.size() - free_.size(); }

 private:
  struct Slot {
    SDL_Texture* texture = nullptr;
    uint32_t generation = 1;  // of the texture in it, or of the next one put there
  };

  TextureSource source_;
  std::vector<Slot> slots_;
  std::vector<uint32_t> free_;  // slots without a texture, to be used again
};

}  // namespace gemtide
