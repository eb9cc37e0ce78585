/*
 * Stands in for an advertising network with adverts made locally. Creating an advert gives it an
 * id and a load count of -1; loading draws a number of frames and fixes the text, and Frame counts
 * that number down to 0, when the advert is ready. A ready banner shows up in VisibleBanners,
 * while an interstitial waits for Show, which stores its id in covering_. As long as that id is
 * set, Frame keeps input from the scene. Clear drops everything at once.
 */
#include "platform/ads.h"

#include <algorithm>

namespace gemtide {

namespace {
const char* const kTips[] = {
    "Tap a special gem to fire it: it cannot be swapped.",
    "Four or more in a row earn praise; six at once is marvelous.",
    "Clear hindering gems in a run instead of tapping them.",
    "Reset time gives you time back; increase time takes it away.",
    "Keep the flappy bird up: every gem it touches is yours.",
    "Frozen gems stay put, even in a run, until the ice thaws.",
};
}  // namespace

// The adverts own their random source, so drawing waits and tips does not advance any other
// generator.
HouseAds::HouseAds(AdSettings settings, uint64_t seed, const Store& store, Log& log,
                   float screenWidth, float screenHeight)
    : settings_(std::move(settings)),
      random_(seed ^ 0xad5eed),
      store_(store),
      log_(log),
      screenWidth_(screenWidth),
      screenHeight_(screenHeight) {}

void HouseAds::Initialize(const std::string&) {
  initialized_ = true;
}

AdService::Id HouseAds::CreateBanner(const std::string&, AdSize size, AdPosition position) {
  banners_.push_back({next_, size, position, -1, false, {}});
  return next_++;
}

// Loading again draws a new wait and new text. The record is read here, so a banner keeps the
// score as it stood at loading; without a record, or at the bottom, it gets a tip.
void HouseAds::LoadBanner(Id banner, const AdRequest&) {
  Banner* b = FindBanner(banner);
  if (!b || b->destroyed) return;
  b->framesToLoad = random_.Range(kMinLoadFrames, kMaxLoadFrames + 1);
  const int best = store_.Get("HighScore");
  b->text = best > 0 && b->position == AdPosition::Top
                ? "Best score " + std::to_string(best) + ": beat it!"
                : Tip();
}

// Only marked, not erased: the entry stays until Clear, but it is no longer listed as visible and
// a later load is ignored.
void HouseAds::DestroyBanner(Id banner) {
  if (Banner* b = FindBanner(banner)) b->destroyed = true;
}

AdService::Id HouseAds::CreateInterstitial(const std::string&) {
  interstitials_.push_back({next_, -1, false, {}, {}});
  return next_++;
}

void HouseAds::LoadInterstitial(Id interstitial, const AdRequest&) {
  Interstitial* i = FindInterstitial(interstitial);
  if (!i) return;
  i->framesToLoad = random_.Range(kMinLoadFrames, kMaxLoadFrames + 1);
  i->title = "Gemtide tip";
  i->lines = {Tip()};
  if (const int best = store_.Get("HighScore"); best > 0)
    i->lines.push_back("Your best score: " + std::to_string(best));
}

bool HouseAds::IsLoaded(Id interstitial) const {
  const Interstitial* i = FindInterstitial(interstitial);
  return i && i->framesToLoad == 0;
}

void HouseAds::Show(Id interstitial) {
  Interstitial* i = FindInterstitial(interstitial);
  // Only a count of exactly 0 is ready: -1 was never loaded, and a positive count is still
  // running. A second interstitial cannot replace the one covering the screen.
  if (!i || i->framesToLoad != 0 || covering_) return;
  i->shown = true;
  covering_ = i->id;
  log_.Line("advert: interstitial shown");
}

void HouseAds::Frame(Input& input) {
  // Counts run even while an interstitial covers the screen. A count of 3 reaches 0 on the third
  // call and stays there; -1 is left alone.
  for (Banner& b : banners_)
    if (b.framesToLoad > 0) --b.framesToLoad;
  for (Interstitial& i : interstitials_)
    if (i.framesToLoad > 0) --i.framesToLoad;
  if (!covering_) return;
  // Pointer in screen pixels from the bottom left; the close button sits at the top right.
  const bool onClose =
      input.pointer.x >= screenWidth_ - kCloseSize && input.pointer.y >= screenHeight_ - kCloseSize;
  if (input.escapeDown || (input.fire1Down && onClose)) {
    covering_ = 0;
    log_.Line("advert: interstitial closed");
  }
  // Everything but the pointer position is reset, also in the frame that closes the advert, so the
  // closing press does not reach the scene as well.
  const Vec2 pointer = input.pointer;
  input = {};
  input.pointer = pointer;
}

// next_ keeps counting, so an id still held from the old scene finds nothing instead of naming a
// new advert.
void HouseAds::Clear() {
  banners_.clear();
  interstitials_.clear();
  covering_ = 0;
}

// The pointers lead into banners_, so they hold only until a banner is created or Clear is called.
std::vector<const HouseAds::Banner*> HouseAds::VisibleBanners() const {
  std::vector<const Banner*> visible;
  for (const Banner& b : banners_)
    if (b.framesToLoad == 0 && !b.destroyed) visible.push_back(&b);
  return visible;
}

const HouseAds::Interstitial* HouseAds::Covering() const {
  return covering_ ? FindInterstitial(covering_) : nullptr;
}

HouseAds::Banner* HouseAds::FindBanner(Id id) {
  const auto it =
      std::find_if(banners_.begin(), banners_.end(), [&](auto& b) { return b.id == id; });
  return it == banners_.end() ? nullptr : &*it;
}

HouseAds::Interstitial* HouseAds::FindInterstitial(Id id) {
  return const_cast<Interstitial*>(std::as_const(*this).FindInterstitial(id));
}

const HouseAds::Interstitial* HouseAds::FindInterstitial(Id id) const {
  const auto it = std::find_if(interstitials_.begin(), interstitials_.end(),
                               [&](auto& i) { return i.id == id; });
  return it == interstitials_.end() ? nullptr : &*it;
}

std::string HouseAds::Tip() {
  // The upper bound is exclusive: six tips give indices 0 to 5.
  return kTips[random_.Range(0, static_cast<int>(std::size(kTips)))];
}

}  // namespace gemtide
