// The game's window (or an offscreen picture for headless screenshots and tests): opens it,
// turns SDL events into the engine's input, and draws each frame letterboxed at full resolution.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "frontend/backdrop.h"
#include "frontend/window_fit.h"
#include "frontend/worker_pool.h"
#include "platform/gui.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/math.h"
#include "platform/paths.h"
#include "platform/result.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Window;
union SDL_Event;

namespace gemtide {

struct Camera;
class Effects;
class Engine;
struct HintMarks;
class Particles;
class Renderer;
class SdlSubsystem;
class ArtDiskCache;
class SpriteCache;
class TextCache;
class World;

// Where the logical view (the engine's screen: origin at the bottom left) sits in a window.
// Window points are what mouse events report; output pixels are what the renderer draws, which
// differ on a HiDPI display. The view keeps its aspect and is centred, with bars around it.
struct ScreenMapping {
  Vec2 logical{540, 960};
  Vec2 window{540, 960};  // points, origin at the top left
  Vec2 output{540, 960};  // physical pixels, origin at the top left
  float scale = 1;        // output pixels per logical pixel
  Vec2 origin;            // the view's top-left corner, output pixels

  static ScreenMapping Fit(Vec2 logical, Vec2 window, Vec2 output);
  Vec2 WindowToLogical(Vec2 point) const;
  Vec2 LogicalToWindow(Vec2 logicalPoint) const;
  Vec2 LogicalToOutput(Vec2 logicalPoint) const;
  Vec2 ViewSize() const { return logical * scale; }  // output pixels
};

struct ViewOptions {
  bool window = true;  // false: an offscreen picture, no window (works with SDL_VIDEODRIVER=dummy)
  int width = 540, height = 960;  // the window's first size, or the offscreen picture's size
  // A window instead opens at the largest size of the logical aspect that the display's usable
  // area holds, or at `remembered` made to fit it (FitWindow).
  bool fitDisplay = false;
  std::optional<WindowSize> remembered;
  bool vsync = true;  // asked of a GPU renderer; the software one cannot wait for the display
  std::string title = "Gemtide";
  Vec2 logical{540, 960};  // the engine's screen
  std::filesystem::path assetFolder = AssetFolder();
  std::filesystem::path displayFontFolder = DisplayFontFolder();
  std::filesystem::path fontFolder = FontFolder();  // DejaVu's, when the display font is missing
  // Threads that rasterise the folder's art while SDL starts; none: each drawing is loaded
  // when it is first drawn.
  unsigned artThreads = WorkerPool::SpareCores(4);
  // Where rasterised art is kept between runs, for this program version; empty: nowhere.
  std::filesystem::path artCacheFolder;
  std::string artCacheVersion;
};

// What the app needs from the events since the last poll.
struct Polled {
  bool quit = false;    // the window's close button
  Input input;          // presses and keys since the last poll; the pointer where it was last seen
  bool focused = true;  // the window has the keyboard's focus (until it is known to have lost it)
};

// A captured frame, four bytes per pixel in the order red, green, blue, alpha.
struct FrameImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// Shows a window what was drawn since it last showed a picture: the whole of it, or only the
// areas that changed. SDL's by default; a test's own records what it is asked to show.
using Presenter = std::function<void(const Damage& changed)>;

class View {
 public:
  static Result<std::unique_ptr<View>> Open(const ViewOptions& options, Log& log);
  ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  // Pumps SDL's events. Presses and keys gather until this returns them, so a press and
  // release between two frames still counts.
  Polled PollEvents();
  // Desktop fullscreen, or the window as it was; a picture without a window has neither.
  // Leaving it gives the window back the size it had, whether or not a window manager keeps it.
  void SetFullscreen(bool fullscreen);
  bool fullscreen() const;
  // The window's size out of fullscreen, as it was last seen; none without a window.
  std::optional<WindowSize> WindowedSize() const { return windowed_; }

  // Moves the particles on by the game time of the frames the engine ran since they last
  // moved, and lets the emitters seen in its frame emit. Called after every frame, it makes
  // any frame's picture the same, whichever frames were drawn before it.
  void AdvanceParticles(const Engine& engine);
  // What the app calls after every simulated frame: the particles and the view's effects move
  // on. True when the low-time tick is due.
  bool Advance(const Engine& engine);
  // The hint of a move that the next Advance draws among the view's effects.
  void ShowHint(const HintMarks& hint);
  // Draws the frame the engine just ran, the particles first caught up with it. The advert
  // service's panels go over the scene, and the app's own `panels` over those. A window
  // shows it on Present. A frame whose picture is the one drawn last is not drawn again.
  void Draw(const Engine& engine, const std::vector<Panel>& panels = {});
  // `overlay` is drawn over everything (the advert service's panels, and the app's).
  void Draw(const World& world, const Camera& camera, const Gui& gui, float deltaTime,
            const std::vector<Panel>& overlay = {});
  // Shows the window what was drawn since it last showed a picture; with vsync, at the
  // display's next refresh. False when nothing new was drawn: the window keeps its picture.
  // Drawn in software, only the areas drawn again are shown again.
  bool Present();
  // Whether a picture was drawn that the window does not show yet.
  bool HasNewPicture() const { return !unshown_.none(); }
  // Present shows pictures through `presenter` instead of SDL.
  void PresentThrough(Presenter presenter) { presenter_ = std::move(presenter); }
  // The next Draw draws its picture even if it is the last one's (for a capture, say).
  void Redraw();
  bool vsync() const { return vsync_; }

  // The last drawn frame, at output resolution. A window's picture can be read only between
  // its Draw and its Present: once shown its back buffer is undefined.
  Result<FrameImage> Capture() const;
  Status SavePng(const std::filesystem::path& path) const;

  // The view's own decoration of one run (particles and effects, and the frame they stand at),
  // handed out for the one given while another run borrows the view (a replay watched from
  // inside the game): each run's comes back as it left it. Empty parts start afresh.
  struct Decoration {
    std::unique_ptr<Particles> particles;
    std::unique_ptr<Effects> effects;
    std::optional<uint64_t> lastFrame;
  };
  Decoration SwapDecoration(Decoration next);

  ScreenMapping Mapping() const;
  Renderer& renderer() { return *renderer_; }
  SpriteCache& sprites() { return *sprites_; }
  TextCache& texts() { return *texts_; }
  const Particles& particles() const { return *particles_; }
  // Advanced by the caller after every simulated frame, drawn with each frame.

 private:
  View(Log& log);
  Status Create(const ViewOptions& options);
  Status CreateWindow(const ViewOptions& options);
  void HandleEvent(const SDL_Event& event, Polled& polled);
  // A gamepad plugged in, or there at the start (SDL tells of those too), and one pulled out.
  void OpenPad(int32_t device);
  void ClosePad(int32_t instance);
  void Render(const World& world, const Camera& camera, const Gui& gui,
              const std::vector<Panel>& overlay);
  void Show(const Damage& changed);

  Log& log_;
  Vec2 logical_;
  std::unique_ptr<SdlSubsystem> video_;
  std::unique_ptr<SdlSubsystem> gamepad_;  // a window only; none when SDL has no gamepads
  std::vector<int32_t> gamepads_;          // the open ones, by their joystick instance
  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;  // the offscreen picture
  SDL_Renderer* sdl_ = nullptr;
  std::unique_ptr<ArtDiskCache> artCache_;  // before the sprites, which use it
  std::unique_ptr<SpriteCache> sprites_;
  std::unique_ptr<TextCache> texts_;
  std::unique_ptr<Particles> particles_;
  std::unique_ptr<Effects> effects_;
  std::unique_ptr<Renderer> renderer_;
  Input pending_;
  std::optional<uint64_t> lastFrame_;  // the engine frame last drawn
  bool vsync_ = false;
  bool focused_ = true;
  std::optional<WindowSize> windowed_;
  Damage unshown_;  // what was drawn since the window last showed a picture
  Presenter presenter_;
  bool showsWholeOnly_ = false;  // the window could not be shown in part
};

}  // namespace gemtide
