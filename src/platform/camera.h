// The main camera: orthographic, looking down the z axis. Screen pixels have their origin at
// the bottom left; viewport coordinates run 0..1 from the bottom left.
#pragma once

#include "platform/math.h"

namespace gemtide {

struct Camera {
  Vec3 position{0, 0, -10};
  float halfHeight = 5;   // half the visible height, in world units
  Vec2 screen{540, 960};  // pixels of the view the game sees

  float HalfWidth() const { return halfHeight * screen.x / screen.y; }
  Vec3 ScreenToWorld(Vec2 pixels) const {
    return {position.x + (pixels.x / screen.x * 2 - 1) * HalfWidth(),
            position.y + (pixels.y / screen.y * 2 - 1) * halfHeight, position.z};
  }
  Vec2 WorldToScreen(Vec3 world) const {
    const Vec3 v = WorldToViewport(world);
    return {v.x * screen.x, v.y * screen.y};
  }
  Vec3 WorldToViewport(Vec3 world) const {
    return {(world.x - position.x) / (2 * HalfWidth()) + 0.5f,
            (world.y - position.y) / (2 * halfHeight) + 0.5f, world.z - position.z};
  }
};

}  // namespace gemtide
