/*
 * Banners and interstitials sit in two lists, each entry found by an id from one counter that
 * starts at 1, so that 0 can mean none. A load call draws a delay and writes the text, Frame
 * counts the delay down, and at 0 the entry is ready for Overlay or IsLoaded. Show puts a ready
 * interstitial over the screen, and Frame then withholds input from the game until it closes.
 * Listen has to be called first, since its listener alone sets the flag without which no
 * interstitial counts as loaded.
 */
#include "ads/house_ads.h"

#include <algorithm>

#include "game/store_keys.h"

namespace gemtide {

namespace {
// Two short lines each, so they read at a glance in a banner too.
const char* const kTips[] = {
    "Tap a special gem\nto fire it.",
    "Four or more in a row\nearn praise.",
    "Clear hindering gems\nin a run, not by a tap.",
    "Reset time gives time back;\nincrease time takes it.",
    "Keep the bird flying:\nthe gems it touches are yours.",
    "Frozen gems stay put\nuntil the ice thaws.",
};
}  // namespace

// The xor sets these draws apart from another Random started on the same seed, such as the bot's
// in the fuzz runs. The store and the log are held by reference and must outlive the service.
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

// The delay of -1 keeps the banner hidden until LoadBanner is called, as Frame counts down
// positive delays only.
AdService::Id HouseAds::CreateBanner(const std::string&, AdSize size, AdPosition position) {
  banners_.push_back({next_, size, position, -1, false, {}});
  return next_++;
}

void HouseAds::LoadBanner(Id banner, const AdRequest&) {
  Banner* b = FindBanner(banner);
  if (!b || b->destroyed) return;
  // Range leaves out its upper end, hence the + 1: the delay is 20 to 80 frames. Loading again
  // hides a visible banner until the new delay has run.
  b->framesToLoad = random_.Range(kMinLoadFrames, kMaxLoadFrames + 1);
  const int best = store_.Get(kHighScore);
  b->text = best > 0 && b->position == AdPosition::Top
                ? "Best score " + std::to_string(best) + ": beat it!"
                : Tip();
}

// The entry is only marked and stays until Clear, so a later LoadBanner on the same id finds it
// and does nothing.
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
  if (const int best = store_.Get(kHighScore); best > 0)
    i->lines.push_back("Your best score: " + std::to_string(best));
}

// The delay may reach 0 long before this turns true. Fullad asks once a frame, so its advert
// appears after the round's score is written.
bool HouseAds::IsLoaded(Id interstitial) const {
  const Interstitial* i = FindInterstitial(interstitial);
  return i && i->framesToLoad == 0 && InterstitialAllowed();
}

void HouseAds::Show(Id interstitial) {
  Interstitial* i = FindInterstitial(interstitial);
  if (!i || !IsLoaded(interstitial) || covering_) return;
  i->shown = true;
  // From here IsLoaded is false for every interstitial, and Clear leaves this flag as it is, so a
  // new scene does not bring another.
  shownInRun_ = true;
  covering_ = i->id;
  log_.Line("advert: interstitial shown");
}

void HouseAds::Frame(Input& input) {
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
  const Vec2 pointer = input.pointer;
  // The closing press is wiped too, so it cannot also act on the game underneath; only the
  // pointer's position passes through.
  input = {};
  input.pointer = pointer;
}

void HouseAds::Clear() {
  banners_.clear();
  interstitials_.clear();
  covering_ = 0;
}

void HouseAds::Listen(Events& events) {
  events.AddListener([this](const Event& event) {
    // The value written is not looked at, so a round that scored 0 counts as finished too.
    const auto* written = std::get_if<StoreWritten>(&event.data);
    if (written && written->key == kLastScore) roundFinished_ = true;
  });
}

std::vector<Panel> HouseAds::Overlay() const {
  constexpr Color kInk{0.07f, 0.05f, 0.2f, 0.95f}, kGold{1, 0.8f, 0.35f, 1}, kWhite{1, 1, 1, 1};
  constexpr Color kNone{0, 0, 0, 0};
  std::vector<Panel> panels;
  for (const Banner* b : VisibleBanners()) {
    const float w = static_cast<float>(b->size.width), h = static_cast<float>(b->size.height);
    // Panels measure y from the top, unlike the pointer in Frame, which measures it from the
    // bottom.
    const float y = b->position == AdPosition::Top ? 0 : screenHeight_ - h;
    panels.push_back({{(screenWidth_ - w) / 2, y, w, h}, b->text, kInk, kGold, kWhite, 0.34f});
  }
  if (const Interstitial* i = Covering()) {
    const float w = screenWidth_, h = screenHeight_;
    panels.push_back({{0, 0, w, h}, "", {0.04f, 0.03f, 0.12f, 0.96f}, kNone, kNone, 0, 0});
    panels.push_back(
        {{w * 0.08f, h * 0.3f, w * 0.84f, h * 0.08f}, i->title, kNone, kNone, kGold, 0.8f});
    float y = h * 0.42f;
    // The first line starts at 0.42 of the height and the second at 0.54; LoadInterstitial writes
    // at most these two.
    for (const std::string& line : i->lines) {
      panels.push_back({{w * 0.06f, y, w * 0.88f, h * 0.1f}, line, kNone, kNone, kWhite, 0.4f});
      y += h * 0.12f;
    }
    // The button is drawn at 0.8 of the area that takes the press: 51.2 pixels of 64, with a
    // margin of 6.4 on each side.
    const float close = kCloseSize * 0.8f;
    panels.push_back(
        {{w - kCloseSize + (kCloseSize - close) / 2, (kCloseSize - close) / 2, close, close},
         "X",
         kInk,
         kGold,
         kWhite,
         0.5f,
         0.5f});
  }
  return panels;
}

void HouseAds::SetEnabled(bool enabled) {
  enabled_ = enabled;
  // The flag shownInRun_ stays set, so switching the adverts on again does not bring the closed
  // one back.
  if (!enabled_ && covering_) {
    covering_ = 0;
    log_.Line("advert: interstitial closed");
  }
}

// The pointers lead into banners_, so they hold only until the next CreateBanner or Clear.
std::vector<const HouseAds::Banner*> HouseAds::VisibleBanners() const {
  std::vector<const Banner*> visible;
  if (!enabled_) return visible;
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
  return kTips[random_.Range(0, static_cast<int>(std::size(kTips)))];
}

}  // namespace gemtide
