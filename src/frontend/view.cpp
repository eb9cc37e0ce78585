#include "frontend/view.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frontend/art_disk_cache.h"
#include "frontend/backdrop.h"
#include "frontend/effects.h"
#include "frontend/particles.h"
#include "frontend/renderer.h"
#include "frontend/renderer_choice.h"
#include "frontend/sdl_subsystem.h"
#include "frontend/sprite_cache.h"
#include "frontend/svg_art.h"
#include "frontend/text_cache.h"
#include "frontend/window_icon.h"
#include "platform/engine.h"

namespace gemtide {

namespace {

// A long stall is not caught up by the particles either.
constexpr uint64_t kMaxCatchUpFrames = 60;

Error SdlError(const std::string& what) {
  return Error{"view: " + what + ": " + SDL_GetError()};
}

// The keys the game reads, besides the back key; WASD move as the arrows do. Plus is shifted
// on many layouts: the key it is on counts.
constexpr std::pair<SDL_Keycode, Key> kKeys[] = {
    {SDLK_UP, Key::Up},        {SDLK_DOWN, Key::Down},
    {SDLK_LEFT, Key::Left},    {SDLK_RIGHT, Key::Right},
    {SDLK_w, Key::Up},         {SDLK_s, Key::Down},
    {SDLK_a, Key::Left},       {SDLK_d, Key::Right},
    {SDLK_RETURN, Key::Enter}, {SDLK_KP_ENTER, Key::Enter},
    {SDLK_SPACE, Key::Space},  {SDLK_TAB, Key::Tab},
    {SDLK_m, Key::M},          {SDLK_F11, Key::F11},
    {SDLK_p, Key::P},          {SDLK_F1, Key::F1},
    {SDLK_PLUS, Key::Plus},    {SDLK_MINUS, Key::Minus},
    {SDLK_EQUALS, Key::Plus},  {SDLK_KP_MINUS, Key::Minus},
};

// A gamepad's buttons as the keys they stand for; B is the back key.
constexpr std::pair<SDL_GameControllerButton, Key> kPadKeys[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, Key::Up},     {SDL_CONTROLLER_BUTTON_DPAD_DOWN, Key::Down},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, Key::Left}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, Key::Right},
    {SDL_CONTROLLER_BUTTON_A, Key::Enter},        {SDL_CONTROLLER_BUTTON_START, Key::P},
};

template <class Code, size_t N>
std::optional<Key> KeyOf(const std::pair<Code, Key> (&table)[N], Code code) {
  for (const auto& [known, key] : table)
    if (known == code) return key;
  return std::nullopt;
}

}  // namespace

ScreenMapping ScreenMapping::Fit(Vec2 logical, Vec2 window, Vec2 output) {
  ScreenMapping m;
  m.logical = logical;
  m.window = window;
  m.output = output;
  m.scale = std::min(output.x / logical.x, output.y / logical.y);
  if (!(m.scale > 0)) m.scale = 1;  // a minimised window has no size
  const Vec2 size = m.ViewSize();
  m.origin = {std::round((output.x - size.x) / 2), std::round((output.y - size.y) / 2)};
  return m;
}

Vec2 ScreenMapping::WindowToLogical(Vec2 point) const {
  const Vec2 density{window.x > 0 ? output.x / window.x : 1,
                     window.y > 0 ? output.y / window.y : 1};
  const Vec2 inView{(point.x * density.x - origin.x) / scale,
                    (point.y * density.y - origin.y) / scale};
  return {inView.x, logical.y - inView.y};
}

Vec2 ScreenMapping::LogicalToOutput(Vec2 logicalPoint) const {
  return {origin.x + logicalPoint.x * scale, origin.y + (logical.y - logicalPoint.y) * scale};
}

Vec2 ScreenMapping::LogicalToWindow(Vec2 logicalPoint) const {
  const Vec2 pixels = LogicalToOutput(logicalPoint);
  return {output.x > 0 ? pixels.x * window.x / output.x : pixels.x,
          output.y > 0 ? pixels.y * window.y / output.y : pixels.y};
}

Result<std::unique_ptr<View>> View::Open(const ViewOptions& options, Log& log) {
  std::unique_ptr<View> view(new View(log));
  if (Status status = view->Create(options); !status) return Error{status.message()};
  return view;
}

View::View(Log& log) : log_(log) {}

View::~View() {
  for (const int32_t pad : gamepads_)
    SDL_GameControllerClose(SDL_GameControllerFromInstanceID(pad));
  gamepad_.reset();
  // Textures before their renderer, the renderer before its window or picture.
  renderer_.reset();
  particles_.reset();
  effects_.reset();
  sprites_.reset();
  texts_.reset();
  if (sdl_) SDL_DestroyRenderer(sdl_);
  if (surface_) SDL_FreeSurface(surface_);
  if (window_) SDL_DestroyWindow(window_);
}

Status View::Create(const ViewOptions& options) {
  if (options.width <= 0 || options.height <= 0 || !(options.logical.x > 0) ||
      !(options.logical.y > 0))
    return Error{"view: the window and the logical screen need a positive size"};
  logical_ = options.logical;
  // SDL's start takes tens of milliseconds, which the art's rasterising need not wait for.
  if (!options.artCacheFolder.empty())
    artCache_ =
        std::make_unique<ArtDiskCache>(options.artCacheFolder, options.artCacheVersion, log_);
  std::unique_ptr<ArtPrefetch> prefetch =
      options.artThreads > 0
          ? std::make_unique<ArtPrefetch>(options.assetFolder, options.artThreads, artCache_.get())
          : nullptr;
  // An offscreen picture needs no display; a driver chosen by the environment still wins.
  if (!options.window && !SDL_GetHint(SDL_HINT_VIDEODRIVER))
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  Result<SdlSubsystem> video = options.window
                                   ? SdlSubsystem::AcquireWindowVideo(ProcessEnvironment())
                                   : SdlSubsystem::Acquire(SDL_INIT_VIDEO);
  if (!video) return video.error();
  video_ = std::make_unique<SdlSubsystem>(std::move(*video));

  if (options.window) {
    if (Status created = CreateWindow(options); !created) return created;
  } else {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, options.width, options.height, 32,
                                              SDL_PIXELFORMAT_ARGB8888);
    if (!surface_) return SdlError("no offscreen picture");
    sdl_ = SDL_CreateSoftwareRenderer(surface_);
    if (!sdl_) return SdlError("no offscreen renderer");
  }

  const FontFiles fonts = ChooseFonts(options.displayFontFolder, options.fontFolder);
  if (!fonts.fallback.empty()) log_.Warn("view: " + fonts.fallback);
  Result<std::unique_ptr<TextCache>> texts = TextCache::Open(sdl_, fonts);
  if (!texts) return texts.error();
  texts_ = std::move(*texts);
  sprites_ = std::make_unique<SpriteCache>(sdl_, options.assetFolder, log_, std::move(prefetch),
                                           options.window, artCache_.get());
  particles_ = std::make_unique<Particles>();
  effects_ = std::make_unique<Effects>();
  renderer_ = std::make_unique<Renderer>(sdl_, *sprites_, *texts_);
  return Status::Ok();
}

// A window of its own size, or fitted to the display, with the renderer that draws into it.
Status View::CreateWindow(const ViewOptions& options) {
  SDL_Rect usable{0, 0, 0, 0};
  const bool fit = options.fitDisplay && SDL_GetDisplayUsableBounds(0, &usable) == 0;
  if (options.fitDisplay && !fit)
    log_.Warn(std::string("view: the display's size is unknown: ") + SDL_GetError());
  // Where a window of `size` goes, its decorations (`borders`: top, left, bottom, right) and all
  // in the middle of the usable area.
  const auto place = [&](const int(&borders)[4]) {
    const int roomWidth = usable.w - borders[1] - borders[3];
    const int roomHeight = usable.h - borders[0] - borders[2];
    const WindowSize size = FitWindow({roomWidth, roomHeight}, options.logical, options.remembered);
    return SDL_Rect{usable.x + borders[1] + (roomWidth - size.width) / 2,
                    usable.y + borders[0] + (roomHeight - size.height) / 2, size.width,
                    size.height};
  };
  const SDL_Rect first =
      fit ? place({0, 0, 0, 0})
          : SDL_Rect{static_cast<int>(SDL_WINDOWPOS_CENTERED),
                     static_cast<int>(SDL_WINDOWPOS_CENTERED), options.width, options.height};
  // SDL_HINT_FRAMEBUFFER_ACCELERATION off: else SDL would load GL just to test it for the
  // software renderer's window surface.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  const char* hint = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  const std::vector<std::string> offered = OfferedRenderDrivers();
  const RendererChoice choice =
      ChooseRenderer(offered, hint ? std::nullopt : ProbeGlRenderer(offered),
                     hint ? std::optional<std::string_view>(hint) : std::nullopt);
  const bool ownSoftware = choice.software && !choice.driver.empty();
  // A GL renderer on a window made without GL would make the window again.
  const uint32_t gl = choice.driver.starts_with("opengl") ? SDL_WINDOW_OPENGL : 0;
  window_ = SDL_CreateWindow(options.title.c_str(), first.x, first.y, first.w, first.h,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | gl);
  if (!window_) return SdlError("no window");
  // The window plays with a gamepad too; without one it plays on.
  if (Result<SdlSubsystem> pads = SdlSubsystem::Acquire(SDL_INIT_GAMECONTROLLER))
    gamepad_ = std::make_unique<SdlSubsystem>(std::move(*pads));
  else
    log_.Warn("view: no gamepads: " + pads.error().message);
  // The desktop's icon theme names the installed program's icon; this one shows anywhere.
  if (Result<Raster> icon = RasteriseSvg(kIconSvg, 64); icon)
    SDL_SetWindowIcon(window_, icon->surface.get());
  else
    log_.Warn("view: no window icon: " + icon.error().message);
  // A window manager's decorations are known once the window is shown: the window is fitted
  // again when they take room that the first size counted on.
  int borders[4] = {0, 0, 0, 0};
  if (fit &&
      SDL_GetWindowBordersSize(window_, &borders[0], &borders[1], &borders[2], &borders[3]) == 0 &&
      (borders[0] || borders[1] || borders[2] || borders[3])) {
    const SDL_Rect framed = place(borders);
    SDL_SetWindowSize(window_, framed.w, framed.h);
    SDL_SetWindowPosition(window_, framed.x, framed.y);
  }
  int width = 0, height = 0;
  SDL_GetWindowSize(window_, &width, &height);
  windowed_ = WindowSize{width, height};
  // A software renderer cannot wait for the display: SDL would imitate it with a clock of
  // whole milliseconds, which fights the caller's own pacing.
  if (ownSoftware) SDL_SetHintWithPriority(SDL_HINT_RENDER_VSYNC, "0", SDL_HINT_DEFAULT);
  const auto named = std::ranges::find(offered, choice.driver);
  const int index =
      named == offered.end() ? -1 : static_cast<int>(std::distance(offered.begin(), named));
  const uint32_t kind = choice.driver.empty() ? 0
                        : choice.software     ? SDL_RENDERER_SOFTWARE
                                              : SDL_RENDERER_ACCELERATED;
  const uint32_t vsync = options.vsync && !ownSoftware ? SDL_RENDERER_PRESENTVSYNC : 0;
  sdl_ = SDL_CreateRenderer(window_, index, kind | vsync);
  if (!sdl_ && vsync) sdl_ = SDL_CreateRenderer(window_, index, kind);
  if (!sdl_) {
    log_.Warn(std::string("view: no ") + (choice.driver.empty() ? "chosen" : choice.driver) +
              " renderer (" + SDL_GetError() + "); drawing in software");
    sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!sdl_) return SdlError("no renderer");
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(sdl_, &info) == 0) {
    vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) && !(info.flags & SDL_RENDERER_SOFTWARE);
    log_.Line(std::string("view: renderer ") + info.name + (vsync_ ? " with vsync" : "") + ": " +
              choice.why);
  }
  return Status::Ok();
}

ScreenMapping View::Mapping() const {
  int outputWidth = 0, outputHeight = 0;
  SDL_GetRendererOutputSize(sdl_, &outputWidth, &outputHeight);
  int windowWidth = outputWidth, windowHeight = outputHeight;
  if (window_) SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
  return ScreenMapping::Fit(logical_,
                            {static_cast<float>(windowWidth), static_cast<float>(windowHeight)},
                            {static_cast<float>(outputWidth), static_cast<float>(outputHeight)});
}

Polled View::PollEvents() {
  Polled polled;
  SDL_Event event;
  while (SDL_PollEvent(&event)) HandleEvent(event, polled);
  polled.input = pending_;
  polled.focused = focused_;
  pending_ = Input{};
  pending_.pointer = polled.input.pointer;
  return polled;
}

void View::HandleEvent(const SDL_Event& event, Polled& polled) {
  auto pointAt = [&](float x, float y) { return Mapping().WindowToLogical({x, y}); };
  // SDL echoes touches as mouse events; the finger events are the ones read.
  auto fromTouch = [](uint32_t which) { return which == SDL_TOUCH_MOUSEID; };
  switch (event.type) {
    case SDL_QUIT:
      polled.quit = true;
      break;
    case SDL_KEYDOWN:
      if (event.key.repeat) break;
      if (event.key.keysym.sym == SDLK_ESCAPE || event.key.keysym.scancode == SDL_SCANCODE_AC_BACK)
        pending_.escapeDown = true;
      else if (const std::optional<Key> key = KeyOf(kKeys, event.key.keysym.sym))
        pending_.keysDown.Add(*key);
      break;
    case SDL_CONTROLLERBUTTONDOWN: {
      const auto button = static_cast<SDL_GameControllerButton>(event.cbutton.button);
      if (button == SDL_CONTROLLER_BUTTON_B)
        pending_.escapeDown = true;
      else if (const std::optional<Key> key = KeyOf(kPadKeys, button))
        pending_.keysDown.Add(*key);
      break;
    }
    case SDL_CONTROLLERDEVICEADDED:
      OpenPad(event.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      ClosePad(event.cdevice.which);
      break;
    case SDL_MOUSEBUTTONDOWN: {
      if (fromTouch(event.button.which)) break;
      const Vec2 at =
          pointAt(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
      if (event.button.button == SDL_BUTTON_LEFT)
        pending_.Press(at);
      else
        pending_.pointer = at;
      break;
    }
    case SDL_MOUSEMOTION:
      if (fromTouch(event.motion.which)) break;
      pending_.pointer =
          pointAt(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION: {
      const ScreenMapping mapping = Mapping();
      const Vec2 at =
          pointAt(event.tfinger.x * mapping.window.x, event.tfinger.y * mapping.window.y);
      if (event.type == SDL_FINGERDOWN)
        pending_.Press(at);
      else
        pending_.pointer = at;
      break;
    }
    case SDL_RENDER_DEVICE_RESET:
      // Every texture's contents went with the device; they are made again as drawn.
      renderer_->ReleaseTextures();
      sprites_->ReleaseTextures();
      texts_->ReleaseTextures();
      break;
    case SDL_RENDER_TARGETS_RESET:
      renderer_->ReleaseTextures();  // the backdrop's picture went
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) focused_ = false;
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) focused_ = true;
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && !fullscreen())
        windowed_ = WindowSize{event.window.data1, event.window.data2};
      // The window's picture was lost, or may have been, or was shown at another size.
      switch (event.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          renderer_->Redraw();
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
}

void View::OpenPad(int32_t device) {
  if (!gamepad_) return;
  SDL_GameController* pad = SDL_GameControllerOpen(device);
  if (!pad) {
    log_.Warn(std::string("view: a gamepad could not be opened: ") + SDL_GetError());
    return;
  }
  const int32_t instance = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
  // Opening a pad already open only counts one more use of it.
  if (std::ranges::find(gamepads_, instance) != gamepads_.end()) {
    SDL_GameControllerClose(pad);
    return;
  }
  gamepads_.push_back(instance);
  const char* name = SDL_GameControllerName(pad);
  log_.Line(std::string("view: gamepad ") + (name ? name : "without a name"));
}

void View::ClosePad(int32_t instance) {
  const auto open = std::ranges::find(gamepads_, instance);
  if (open == gamepads_.end()) return;
  SDL_GameControllerClose(SDL_GameControllerFromInstanceID(instance));
  gamepads_.erase(open);
}

void View::SetFullscreen(bool fullscreen) {
  if (!window_ || fullscreen == this->fullscreen()) return;
  if (fullscreen) {
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    windowed_ = WindowSize{width, height};
  }
  if (SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    log_.Warn(std::string("view: fullscreen could not be toggled: ") + SDL_GetError());
    return;
  }
  // Without a window manager, SDL leaves the window at the display's size and draws for it
  // there: the size is given back by hand, which a window manager's restore agrees with.
  if (!fullscreen && windowed_) SDL_SetWindowSize(window_, windowed_->width, windowed_->height);
}

bool View::fullscreen() const {
  return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

void View::AdvanceParticles(const Engine& engine) {
  const uint64_t frame = engine.frame();
  if (lastFrame_ && *lastFrame_ == frame) return;
  const uint64_t stepped =
      !lastFrame_ || frame < *lastFrame_ ? 1 : std::min(frame - *lastFrame_, kMaxCatchUpFrames);
  lastFrame_ = frame;
  particles_->Update(engine.world, engine.deltaTime() * static_cast<float>(stepped));
}

bool View::Advance(const Engine& engine) {
  AdvanceParticles(engine);
  return effects_->Advance(engine);
}

void View::ShowHint(const HintMarks& hint) {
  effects_->ShowHint(hint);
}

void View::Draw(const Engine& engine, const std::vector<Panel>& panels) {
  AdvanceParticles(engine);
  std::vector<Panel> overlay = engine.ads->Overlay();
  overlay.insert(overlay.end(), panels.begin(), panels.end());
  Render(engine.world, engine.camera, engine.gui, overlay);
}

void View::Draw(const World& world, const Camera& camera, const Gui& gui, float deltaTime,
                const std::vector<Panel>& overlay) {
  particles_->Update(world, deltaTime);
  Render(world, camera, gui, overlay);
}

void View::Render(const World& world, const Camera& camera, const Gui& gui,
                  const std::vector<Panel>& overlay) {
  const Damage drawn =
      renderer_->Draw(world, camera, gui, overlay, *particles_, Mapping(), effects_->Decals());
  if (!drawn.none()) unshown_.Add(drawn);
}

bool View::Present() {
  if (unshown_.none()) return false;
  if (presenter_)
    presenter_(unshown_);
  else
    Show(unshown_);
  unshown_ = Damage{};
  return true;
}

View::Decoration View::SwapDecoration(Decoration next) {
  if (!next.particles) next.particles = std::make_unique<Particles>();
  if (!next.effects) next.effects = std::make_unique<Effects>();
  Decoration previous{std::move(particles_), std::move(effects_), lastFrame_};
  particles_ = std::move(next.particles);
  effects_ = std::move(next.effects);
  lastFrame_ = next.lastFrame;
  Redraw();
  return previous;
}

// A software renderer draws into the window's own surface, which keeps its pixels: only its
// changed areas need copying to the display.
void View::Show(const Damage& changed) {
  if (window_ && !changed.whole() && renderer_->keepsPicture() && !showsWholeOnly_) {
    std::vector<SDL_Rect> rects;
    for (const ClipRect& area : changed.areas())
      rects.push_back({area.x, area.y, area.width, area.height});
    SDL_RenderFlush(sdl_);
    if (SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size())) == 0)
      return;
    log_.Warn(std::string("view: the window's changed areas could not be shown, so it is shown "
                          "whole from now on: ") +
              SDL_GetError());
    showsWholeOnly_ = true;
  }
  SDL_RenderPresent(sdl_);
}

void View::Redraw() {
  renderer_->Redraw();
}

// Read from the back buffer before it is shown, so that no copy of every frame is kept for
// the few that are captured. An offscreen picture keeps its pixels when shown.
Result<FrameImage> View::Capture() const {
  if (window_ && unshown_.none()) return Error{"view: no frame drawn since the last one shown"};
  FrameImage image;
  SDL_GetRendererOutputSize(sdl_, &image.width, &image.height);
  image.rgba.resize(static_cast<size_t>(image.width) * image.height * 4);
  const int read = SDL_RenderReadPixels(sdl_, nullptr, SDL_PIXELFORMAT_RGBA32, image.rgba.data(),
                                        image.width * 4);
  if (read != 0) return SdlError("frame could not be read");
  return image;
}

Status View::SavePng(const std::filesystem::path& path) const {
  Result<FrameImage> image = Capture();
  if (!image) return image.error();
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(image->rgba.data(), image->width, image->height, 32,
                                         image->width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return SdlError("screenshot");
  const int saved = IMG_SavePNG(surface, path.string().c_str());
  SDL_FreeSurface(surface);
  if (saved != 0) return Error{"view: screenshot " + path.string() + ": " + IMG_GetError()};
  return Status::Ok();
}

}  // namespace gemtide
