/*
 * Maps the live round's pause button to a screen point, or to nothing when a check fails.
 */
#include "app/pause_for_player.h"

#include "ads/house_ads.h"
#include "board/Main.h"
#include "game/game.h"

namespace gemtide {

std::optional<Vec2> PausePressAt(const Engine& engine) {
  // Null or other adverts cast to null and block nothing.
  if (const auto* house = dynamic_cast<const HouseAds*>(engine.ads); house && house->Covering())
    return std::nullopt;
  const Main* main = FindBehaviour<Main>(engine.world);
  if (!main || !main->_PauseButton || main->isPaused || !main->InPlay()) return std::nullopt;
  return engine.camera.WorldToScreen(main->_PauseButton->Position());
}

}  // namespace gemtide
