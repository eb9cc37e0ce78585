// The score board's "NEW BEST" ribbon: shown once the round has ended above the records that
// stood when it began, the same records the board shows beside the round's figures.
#pragma once

#include "platform/engine.h"

namespace gemtide {

class Main;

class NewBestRibbon : public Behaviour {
 public:
  static void Fields(FieldList<NewBestRibbon>& f);

  void Start() override;
  void Update() override;

  ObjectRef _Board;   // carries the board controller, whose fields are only read
  ObjectRef _Ribbon;  // hidden until a record falls

 private:
  int bestScore_ = 0;
  int bestLevel_ = 0;
};

}  // namespace gemtide
