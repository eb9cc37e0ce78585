/*
 * Runs the game scene for a test and translates its board to letters and back. StartGame must come
 * first: it creates the engine, finds the board's Main and learns which template each letter
 * stands for. Layout turns letters into gems through that table, and Rows and LetterOf turn
 * instance names back through it. Step, Tap and Settle advance the engine, whose listeners fill
 * the lists of sounds and announcements for tests to check.
 */
#include "support/board_fixture.h"

#include <algorithm>

#include "specials/gem_kinds.h"

namespace gemtide::testing {

namespace {
// The plain gems and the empty cell marker, by their templates' names in the scene.
constexpr std::pair<char, const char*> kPlainLetters[] = {
    {'R', "Red"},    {'B', "Blue"},   {'G', "Green"}, {'Y', "Yellow"},
    {'P', "Purple"}, {'O', "Orange"}, {'.', "Empty"}};
// The kinds of the gem table, by the field of their gem template.
struct KindLetter {
  // A pointer to member identifies the field itself, so it can be matched against the gem table
  // without a Main object.
  TemplateRef Main::*gem;
  char letter;
};
constexpr KindLetter kKindLetters[] = {
    {&Main::_theJokerGem, 'J'},        {&Main::_theRandomizeGem, 'r'},
    {&Main::_theChangeFateGem, 'c'},   {&Main::_theFlappyBirdGem, 'f'},
    {&Main::_theResetimeGem, 't'},     {&Main::_theBlackHoleGem, 'h'},
    {&Main::_theBombGem, 'b'},         {&Main::_theFreezeGem, 'z'},
    {&Main::_theIncreasetimeGem, 'i'}, {&Main::_theBlindnessGem, 'l'}};
}  // namespace

// Needs engine_ and main in place: plain letters are looked up by template name, special ones are
// read from the fields of the loaded Main.
void BoardFixture::LearnLetters() {
  letters_.clear();
  for (const auto& [letter, name] : kPlainLetters) {
    const TemplateRef* t = engine_->FindTemplate(name);
    ASSERT_NE(t, nullptr) << name;
    letters_.emplace_back(letter, *t);
  }
  for (const GemKind& kind : kGemKinds) {
    const auto known = std::ranges::find(kKindLetters, kind.gem, &KindLetter::gem);
    // A kind added to kGemKinds without an entry in kKindLetters stops here.
    ASSERT_NE(known, std::end(kKindLetters)) << "a kind of the gem table has no letter";
    letters_.emplace_back(known->letter, main->*kind.gem);
  }
}

char BoardFixture::LetterOf(const std::string& instanceName) const {
  for (const auto& [letter, t] : letters_)
    if (instanceName == InstanceName(t)) return letter;
  return '?';
}

void BoardFixture::StartGame(std::vector<std::string> sets) {
  log_.SetQuiet(true);
  log_.AddListener([this](std::string_view line) { logLines_.emplace_back(line); });
  EngineConfig config;
  config.sceneFolder = std::string(GEMTIDE_SOURCE_DIR) + "/scenes";
  config.seed = 12345;
  for (const std::string& set : sets) {
    Result<FieldOverride> o = ParseFieldOverride(set);
    ASSERT_TRUE(o) << o.error().message;
    config.overrides.push_back(*o);
  }
  engine_.reset();  // before the adverts it was handed
  // The engine does not exist yet, so the screen size for the adverts comes from a default camera.
  const Vec2 screen = Camera{}.screen;
  house_ = std::make_unique<HouseAds>(AdSettings{}, config.seed, *store_, log_, screen.x, screen.y);
  config.ads = house_.get();
  BehaviourRegistry registry;
  RegisterGameBehaviours(registry);
  engine_ = std::make_unique<Engine>(config, std::move(registry), *store_, log_);
  // Listening starts before the scene loads, so that events raised while loading are heard too.
  house_->Listen(engine_->events);
  engine_->events.AddListener([this](const Event& e) {
    if (const auto* sound = std::get_if<SoundPlayed>(&e.data); sound && sound->oneShot)
      sounds_.push_back(sound->clip);
    if (const auto* announcement = std::get_if<Announcement>(&e.data))
      notes_.push_back(announcement->text);
  });
  // The tutorial was seen before; the countdown runs out before the test begins.
  ASSERT_TRUE(store_->Set("Tutorial", 1));
  Status loaded = engine_->LoadFirstScene("Game");
  ASSERT_TRUE(loaded) << loaded.message();
  engine_->Step({});
  main = engine_->world.Find("Board")->GetBehaviour<Main>();
  ASSERT_NE(main, nullptr);
  LearnLetters();
  if (!roundStarted_) return;
  // The limit of 300 frames turns a countdown that never ends into a failed assertion instead of a
  // hang.
  for (int i = 0; i < 300 && main->isCountingDown; ++i) engine_->Step({});
  ASSERT_FALSE(main->isCountingDown);
}

void BoardFixture::Layout(const std::vector<std::string>& rowsTopDown) {
  const int height = static_cast<int>(rowsTopDown.size());
  const int width = static_cast<int>(rowsTopDown[0].size());
  for (auto& column : main->_arrayOfShapes) {
    for (ObjectRef& cell : column) {
      // Tweens go first, so that none is left driving a gem that is being destroyed.
      engine_->tweens.DropTarget(cell);
      engine_->Destroy(cell);
    }
  }
  main->_gridWidth = width;
  main->_gridHeight = height;
  main->_arrayOfShapes.assign(width, std::vector<ObjectRef>(height));
  for (int row = 0; row < height; ++row) {
    ASSERT_EQ(static_cast<int>(rowsTopDown[row].size()), width) << "row " << row;
    for (int x = 0; x < width; ++x) {
      // Text runs top down while y grows upwards: with five rows, row 0 lands at y = 4 and row 4
      // at y = 0.
      const int y = height - 1 - row;
      const char letter = rowsTopDown[row][x];
      const auto kind = std::ranges::find(letters_, letter, &std::pair<char, TemplateRef>::first);
      ASSERT_NE(kind, letters_.end()) << "unknown letter " << letter;
      main->_arrayOfShapes[x][y] =
          engine_->Instantiate(kind->second, {float(x), float(y), -1}, Quat::Identity());
    }
  }
  // Forgets the sounds of the round start; notes_ and logLines_ keep their entries.
  sounds_.clear();
}

std::vector<std::string> BoardFixture::Rows() const {
  std::vector<std::string> rows;
  const int width = static_cast<int>(main->_arrayOfShapes.size());
  const int height = width ? static_cast<int>(main->_arrayOfShapes[0].size()) : 0;
  for (int y = height - 1; y >= 0; --y) {
    std::string row;
    for (int x = 0; x < width; ++x) {
      const GameObject* o = main->_arrayOfShapes[x][y].Get();
      // '_' is a cell with no object at all, unlike '.', an Empty marker object, and '?', an
      // object whose name matches no letter.
      row += o ? LetterOf(o->name) : '_';
    }
    rows.push_back(row);
  }
  return rows;
}

void BoardFixture::Step(int frames) {
  for (int i = 0; i < frames; ++i) engine_->Step({});
}

void BoardFixture::Tap(float x, float y) {
  Input input;
  // The press lasts one frame, because Step sends an empty input.
  input.fire1Down = input.mouse0Down = true;
  input.pointer = engine_->camera.WorldToScreen({x, y, 0});
  engine_->Step(input);
}

void BoardFixture::Settle(int maxFrames) {
  // The check precedes the step, so a board already at rest uses no frame.
  for (int i = 0; i < maxFrames; ++i) {
    if (!main->IsBoardBusy()) return;
    Step();
  }
  FAIL() << "the board did not come to rest";
}

std::vector<std::string> BoardFixture::TakeSounds() {
  return std::exchange(sounds_, {});
}

std::vector<PointsScored> BoardFixture::PointsPosted() const {
  std::vector<PointsScored> posted;
  for (const Event& e : engine_->events.Frame())
    if (const auto* points = std::get_if<PointsScored>(&e.data)) posted.push_back(*points);
  return posted;
}

int BoardFixture::CountNamed(const std::string& name) const {
  int n = 0;
  // The whole name must match, and objects marked as removed do not count even while the world
  // still lists them.
  for (const ObjectRef& r : engine_->world.Objects())
    if (r && !r->removed() && r->name == name) ++n;
  return n;
}

}  // namespace gemtide::testing
