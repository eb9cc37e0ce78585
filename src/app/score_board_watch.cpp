#include "app/score_board_watch.h"

#include "ads/house_ads.h"
#include "board/Main.h"
#include "game/game.h"

namespace gemtide {

namespace {

// Screen pixels: between the score board's round buttons, which stand some 260 apart.
constexpr float kWidth = 140, kHeight = 60;
constexpr Color kNone{0, 0, 0, 0};
constexpr Color kFill{0.2f, 0.15f, 0.45f, 0.96f}, kGold{1, 0.8f, 0.35f, 1}, kWhite{1, 1, 1, 1};

// Come to rest in view: the board's pieces wait off the screen until they slide in.
bool Resting(const Engine& engine, const ObjectRef& piece) {
  const GameObject* object = piece.Get();
  if (!object || object->removed() || !object->ActiveInHierarchy() ||
      engine.tweens.IsTweening(piece))
    return false;
  const Vec3 v = engine.camera.WorldToViewport(object->Position());
  return v.x >= 0 && v.x <= 1 && v.y >= 0 && v.y <= 1;
}

}  // namespace

void ScoreBoardWatch::Offer(const Engine& engine, const Replay& replay) {
  // A round ended by leaving its scene has no score board to offer it on.
  const Main* main = FindBehaviour<Main>(engine.world);
  if (!main || !main->isEnded) return;
  board_ = main->object;
  replay_ = replay;
}

void ScoreBoardWatch::AfterFrame(const Engine& engine) {
  at_.reset();
  if (!replay_) return;
  const GameObject* board = board_.Get();
  const Main* main = board && !board->removed() ? board->GetBehaviour<Main>() : nullptr;
  if (!main) {
    replay_.reset();  // the round's scene has gone
    return;
  }
  // An advert over the screen takes every press, and covers the board.
  if (const auto* house = dynamic_cast<const HouseAds*>(engine.ads); house && house->Covering())
    return;
  if (!main->isEnded || !Resting(engine, main->_ScoreBoard) ||
      !Resting(engine, main->_ReloadButton) || !Resting(engine, main->_MenuButton))
    return;
  const Vec2 reload = engine.camera.WorldToScreen(main->_ReloadButton->Position());
  const Vec2 menu = engine.camera.WorldToScreen(main->_MenuButton->Position());
  at_ = Vec2{(reload.x + menu.x) / 2, screen_.y - (reload.y + menu.y) / 2};
}

std::optional<GuiRect> ScoreBoardWatch::Rect() const {
  if (!at_) return std::nullopt;
  return GuiRect{at_->x - kWidth / 2, at_->y - kHeight / 2, kWidth, kHeight};
}

std::optional<Replay> ScoreBoardWatch::Take(Input& input) {
  const std::optional<GuiRect> r = Rect();
  if (!r || !input.Pressed()) return std::nullopt;
  const Vec2 p{input.pointer.x, screen_.y - input.pointer.y};
  if (p.x < r->x || p.x >= r->x + r->width || p.y < r->y || p.y >= r->y + r->height)
    return std::nullopt;
  input.fire1Down = input.mouse0Down = false;
  return replay_;
}

std::vector<KeyTarget> ScoreBoardWatch::Targets() const {
  const std::optional<GuiRect> r = Rect();
  if (!r) return {};
  return {{"watch the round", {at_->x, screen_.y - at_->y}, *r, 0.5f}};
}

std::vector<Panel> ScoreBoardWatch::Panels() const {
  const std::optional<GuiRect> r = Rect();
  if (!r) return {};
  return {{*r, "WATCH", kFill, kGold, kWhite, 0.42f, 0.5f}};
}

}  // namespace gemtide
