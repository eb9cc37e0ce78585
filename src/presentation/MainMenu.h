// The main menu scene's controller: the pulsing logo, the stored records and the play button.
#pragma once

#include <string>

#include "platform/engine.h"

namespace gemtide {

class MainMenu : public Behaviour {
 public:
  static void Fields(FieldList<MainMenu>& f);

  void SetUp() override;  // before the scene starts
  void Start() override;
  void Update() override;
  void AnimateLogo();

  ObjectRef _Logo;
  ObjectRef _PlayButton;
  ObjectRef _BestScore;
  ObjectRef _BestLevel;
  std::string _NextScene;
  Sound MenuSound;
};

}  // namespace gemtide
