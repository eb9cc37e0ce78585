#include "presentation/NewBestRibbon.h"

#include "board/Main.h"
#include "game/store_keys.h"

namespace gemtide {

void NewBestRibbon::Fields(FieldList<NewBestRibbon>& f) {
  f.Add("_Board", &NewBestRibbon::_Board);
  f.Add("_Ribbon", &NewBestRibbon::_Ribbon);
}

// The records are read before the round can score, as the score board will show them.
void NewBestRibbon::Start() {
  bestScore_ = engine->store.Get(kHighScore);
  bestLevel_ = engine->store.Get(kHighLevel);
  if (!_Board || !_Board->GetBehaviour<Main>() || !_Ribbon)
    return engine->log.Warn("NewBestRibbon: _Board (the board controller) and _Ribbon are needed");
  _Ribbon->SetActive(false);
}

void NewBestRibbon::Update() {
  const Main* main = _Board ? _Board->GetBehaviour<Main>() : nullptr;
  if (!main || !_Ribbon || !main->isEnded || _Ribbon->activeSelf()) return;
  // A tie is no record.
  if (main->_scoreTotal > bestScore_ || main->level > bestLevel_) _Ribbon->SetActive(true);
}

}  // namespace gemtide
