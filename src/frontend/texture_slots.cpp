/*
 * Keeps textures in slots that are never removed, only emptied and listed for reuse, so an id's
 * index stays in range.
 */
#include "frontend/texture_slots.h"

#include <SDL.h>

#include <cassert>

namespace gemtide {

TextureSlots::~TextureSlots() {
  ReleaseAll();
}

TextureId TextureSlots::Add(SDL_Texture* texture) {
  if (!texture) return {};
  uint32_t slot = 0;
  if (free_.empty()) {
    slot = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  } else {
    slot = free_.back();
    free_.pop_back();
  }
  assert(!slots_[slot].texture);
  slots_[slot].texture = texture;
  return {source_, slot, slots_[slot].generation};
}

void TextureSlots::Release(TextureId id) {
  if (!Resolve(id)) return;
  Slot& slot = slots_[id.slot];
  SDL_DestroyTexture(slot.texture);
  slot.texture = nullptr;
  // Released at generation 1, the slot moves to 2, so old ids fail in Resolve even once it is
  // refilled.
  ++slot.generation;
  free_.push_back(id.slot);
}

void TextureSlots::ReleaseAll() {
  // An already empty slot resolves to null, so Release skips it and free_ gets no duplicate.
  for (uint32_t slot = 0; slot < slots_.size(); ++slot)
    Release({source_, slot, slots_[slot].generation});
}

SDL_Texture* TextureSlots::Resolve(TextureId id) const {
  if (id.source != source_ || id.slot >= slots_.size()) return nullptr;
  const Slot& slot = slots_[id.slot];
  return slot.generation == id.generation ? slot.texture : nullptr;
}

}  // namespace gemtide
