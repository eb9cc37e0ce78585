// The pause a player away from the round would have pressed: a press on the pause button,
// made only when the game's own pause gate would let it open the pause menu, so the round
// pauses exactly as the player's press pauses it.
#pragma once

#include <optional>

#include "platform/engine.h"

namespace gemtide {

// Where to press now, in screen pixels; nothing outside a round in play, while it is paused
// (a press would resume it) or its pause menu slides, and while an advert covers the screen
// (the press would be the advert's).
std::optional<Vec2> PausePressAt(const Engine& engine);

}  // namespace gemtide
