// The flappy bird gem's character: one at a time, flying sideways from a fixed start.
#include "board/Main.h"

namespace gemtide {

void Main::CreateAFlappyBird(Vec3 position) {
  engine->Destroy(_currentFlappyBirdCharacter);
  _currentFlappyBirdCharacter = engine->Instantiate(_theFlappyBirdCharacter, position, Rotation());
  GameObject& bird = *_currentFlappyBirdCharacter;
  // Sideways at the set speed; the vertical speed stays what the template gives.
  if (bird.body)
    bird.body->velocity = {float(_flappyBirdCharacterXVelocity), bird.body->velocity.y};
}

}  // namespace gemtide
