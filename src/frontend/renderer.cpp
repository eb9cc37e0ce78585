#include "frontend/renderer.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "frontend/effects.h"
#include "frontend/particles.h"
#include "frontend/sprite_cache.h"
#include "frontend/text_cache.h"
#include "platform/camera.h"
#include "platform/gui.h"
#include "platform/scene.h"

namespace gemtide {

namespace {

constexpr Color kButtonBorder{0.55f, 0.50f, 0.86f, 1};
constexpr Color kButtonFill{0.96f, 0.95f, 1.00f, 0.96f};
constexpr Color kButtonLabel{0.16f, 0.12f, 0.32f, 1};
constexpr float kButtonRadius = 0.3f;        // of the height
constexpr float kButtonBorderPixels = 3;     // logical pixels
constexpr float kButtonLabelHeight = 0.45f;  // of the height
constexpr float kButtonLabelWidth = 0.88f;   // the most of the width a label may take
// In software SDL turns a picture by making a turned copy of it first, some 30 µs even for a
// spark; two textured triangles take a fraction of that. Their sampling is the nearest pixel,
// which shows on large pictures only: those keep the smooth turn.
constexpr float kTrianglesMaxPixels = 64;
// A picture this faint changes no pixel by more than a level or two, yet in software costs as
// much as an opaque one: a fading label lingers there for a second.
constexpr uint8_t kLeastVisibleAlpha = 3;
// Drawn within this share of its own size, a picture is drawn unscaled (a label rasterised at
// 70 pixels and drawn at 69): no one sees the difference, and it costs a fifth.
constexpr float kUnscaledShare = 0.03f;
// SDL's software renderer scales, mirrors and turns a picture whole, into memory of its drawn
// size, before it clips it: one drawn past this many times the output's size (a label of a
// huge font size, a picture under a camera zoomed far in) is handed over cut to what can show.
constexpr int kWholeOutputs = 2;

uint8_t ToByte(float v) {
  return static_cast<uint8_t>(std::lround(Clamp01(v) * 255));
}

Color Multiply(Color a, Color b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

float AlignmentPivot(TextAlign alignment) {
  switch (alignment) {
    case TextAlign::Left:
      return 0;
    case TextAlign::Right:
      return 1;
    case TextAlign::Center:
      break;
  }
  return 0.5f;
}

// The pivot's height on a text's picture that puts its capitals' middle on the point it is
// drawn at, whatever room the face leaves above and below them.
float CapitalPivot(const TextCache::Entry& entry) {
  return 0.5f - static_cast<float>(entry.capitalShift) / static_cast<float>(entry.height);
}

// A bound on a string's extent in line heights, found without rasterising it: no glyph of the
// fonts is wider than a line and a half is high, and no character takes less than a byte.
Vec2 TextBoundInLines(std::string_view text) {
  size_t lines = 1, longest = 0, length = 0;
  for (const char c : text) {
    if (c == '\n') {
      ++lines;
      length = 0;
    } else {
      longest = std::max(longest, ++length);
    }
  }
  return {1.5f * static_cast<float>(longest), 1.5f * static_cast<float>(lines)};
}

constexpr int kArc = 6;  // segments per corner
constexpr int kRim = 4 * (kArc + 1);

// A rounded rectangle's edge, corners clockwise on the screen from the top right; y grows
// downwards.
std::array<SDL_FPoint, kRim> RoundedRim(SDL_FRect rect, float radius) {
  radius = std::max(0.0f, std::min({radius, rect.w / 2, rect.h / 2}));
  const std::array<SDL_FPoint, 4> centres{{{rect.x + rect.w - radius, rect.y + radius},
                                           {rect.x + rect.w - radius, rect.y + rect.h - radius},
                                           {rect.x + radius, rect.y + rect.h - radius},
                                           {rect.x + radius, rect.y + radius}}};
  std::array<SDL_FPoint, kRim> rim;
  for (int corner = 0; corner < 4; ++corner) {
    for (int i = 0; i <= kArc; ++i) {
      const float angle = std::numbers::pi_v<float> / 2 *
                          (static_cast<float>(corner) - 1 + static_cast<float>(i) / kArc);
      rim[corner * (kArc + 1) + i] = {centres[corner].x + std::cos(angle) * radius,
                                      centres[corner].y + std::sin(angle) * radius};
    }
  }
  return rim;
}

SDL_Color ColorOf(Color color) {
  return {ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)};
}

void FillRoundedRect(SDL_Renderer* sdl, SDL_FRect rect, float radius, Color color) {
  const SDL_Color c = ColorOf(color);
  const std::array<SDL_FPoint, kRim> rim = RoundedRim(rect, radius);
  std::array<SDL_Vertex, kRim + 1> vertices;
  vertices[0] = {{rect.x + rect.w / 2, rect.y + rect.h / 2}, c, {0, 0}};
  for (int i = 0; i < kRim; ++i) vertices[1 + i] = {rim[i], c, {0, 0}};
  std::array<int, kRim * 3> indices;
  for (int i = 0; i < kRim; ++i) {
    indices[i * 3] = 0;
    indices[i * 3 + 1] = 1 + i;
    indices[i * 3 + 2] = 1 + (i + 1) % kRim;
  }
  SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
  SDL_RenderGeometry(sdl, nullptr, vertices.data(), kRim + 1, indices.data(), kRim * 3);
}

// Only the band `width` pixels wide inside the rounded rectangle's edge.
void StrokeRoundedRect(SDL_Renderer* sdl, SDL_FRect rect, float radius, float width, Color color) {
  const SDL_Color c = ColorOf(color);
  width = std::min({width, rect.w / 2, rect.h / 2});
  radius = std::min({radius, rect.w / 2, rect.h / 2});
  const std::array<SDL_FPoint, kRim> outer = RoundedRim(rect, radius);
  const std::array<SDL_FPoint, kRim> inner = RoundedRim(
      {rect.x + width, rect.y + width, rect.w - 2 * width, rect.h - 2 * width}, radius - width);
  std::array<SDL_Vertex, 2 * kRim> vertices;
  for (int i = 0; i < kRim; ++i) {
    vertices[2 * i] = {outer[i], c, {0, 0}};
    vertices[2 * i + 1] = {inner[i], c, {0, 0}};
  }
  std::array<int, kRim * 6> indices;
  for (int i = 0; i < kRim; ++i) {
    const int next = (i + 1) % kRim;
    const int quad[6] = {2 * i, 2 * next, 2 * i + 1, 2 * i + 1, 2 * next, 2 * next + 1};
    std::copy(std::begin(quad), std::end(quad), indices.begin() + i * 6);
  }
  SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
  SDL_RenderGeometry(sdl, nullptr, vertices.data(), 2 * kRim, indices.data(), kRim * 6);
}

bool DrawsInSoftware(SDL_Renderer* sdl) {
  SDL_RendererInfo info;
  return SDL_GetRendererInfo(sdl, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) &&
         SDL_RenderTargetSupported(sdl);
}

}  // namespace

// Art still being rasterised ahead is left out of a first pass, so that the labels and the
// rest are made meanwhile; when any was left out, a second pass waits for it. Only the last
// pass's list is drawn, so the backdrop never compares a list that lacks art.
struct Renderer::Pass {
  Projection projection;
  SpriteCache::Pending pending;
  size_t leftPending = 0;  // pictures left out, still being rasterised

  SpriteCache::Picture Sprite(SpriteCache& sprites, const std::string& name, float width,
                              float height) {
    const SpriteCache::Picture picture = sprites.Get(name, width, height, pending);
    leftPending += picture.pending ? 1 : 0;
    return picture;
  }
};

Renderer::Renderer(SDL_Renderer* sdl, SpriteCache& sprites, TextCache& texts)
    : sdl_(sdl),
      sprites_(sprites),
      texts_(texts),
      software_(DrawsInSoftware(sdl)),
      backdrop_(sdl, software_),
      last_(software_),
      tintedCopies_(sdl) {}

Renderer::~Renderer() = default;

void Renderer::ReleaseTextures() {
  backdrop_.Release();
  last_.Forget();
  tintedCopies_.Release();
}

Damage Renderer::Draw(const World& world, const Camera& camera, const Gui& gui,
                      const std::vector<Panel>& overlay, const Particles& particles,
                      const ScreenMapping& mapping, std::span<const Decal> decals) {
  const Vec2 size = mapping.ViewSize();
  ground_ = {static_cast<int>(std::lround(mapping.origin.x)),
             static_cast<int>(std::lround(mapping.origin.y)),
             static_cast<int>(std::lround(size.x)),
             static_cast<int>(std::lround(size.y)),
             static_cast<int>(mapping.output.x),
             static_cast<int>(mapping.output.y),
             bars,
             background};
  const Projection projection{mapping.origin + size * 0.5f,
                              {camera.position.x, camera.position.y},
                              size.y / (2 * camera.halfHeight)};
  items_.clear();
  clips_.clear();
  const auto clipOf = [&](const std::string& name) {
    return name.empty() ? std::nullopt : ClipOf(world, name, projection);
  };
  for (const ObjectRef& ref : world.Objects()) {
    const GameObject* object = ref.Get();
    if (!object || object->removed() || !(object->sprite || object->text) ||
        !object->ActiveInHierarchy())
      continue;
    const Vec3 position = object->Position();
    items_.push_back({position.z, object->creationOrder(), object, nullptr, nullptr, position,
                      object->sprite ? clipOf(object->sprite->clip) : std::nullopt});
  }
  for (const Particle& particle : particles.Live())
    items_.push_back(
        {particle.z, particle.order, nullptr, &particle, nullptr, {}, clipOf(particle.clip)});
  // After every object of their depth, in the order they were made.
  for (const Decal& decal : decals)
    items_.push_back({decal.position.z, UINT64_MAX, nullptr, nullptr, &decal, decal.position,
                      clipOf(decal.clip)});
  // Particles sort after their emitter (same z and order), and among themselves by age of
  // emission, which stable sorting keeps.
  std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
    if (a.z != b.z) return a.z > b.z;
    if (a.order != b.order) return a.order < b.order;
    return a.object && !b.object;
  });
  // Two passes when art was still being made ahead: see Pass.
  if (MakeCommands(projection, SpriteCache::Pending::Skip) > 0)
    MakeCommands(projection, SpriteCache::Pending::Wait);
  panels_.clear();
  for (const Gui::Button& button : gui.Buttons())
    panels_.push_back({button.rect, button.label, kButtonFill, kButtonBorder, kButtonLabel,
                       kButtonLabelHeight, kButtonRadius});
  panels_.insert(panels_.end(), overlay.begin(), overlay.end());
  area_ = OutputOf(ground_);
  panelPictures_.clear();
  panelAreas_.clear();
  for (const Panel& panel : panels_) {
    panelPictures_.push_back(PicturePanel(panel, mapping));
    panelAreas_.push_back(panelPictures_.back().area);
  }
  Damage damage = last_.Changed(ground_, commands_, panels_, panelAreas_);
  if (!damage.none() && !damage.whole()) {
    if (!software_) {
      damage = Damage::Whole(OutputOf(ground_));
    } else {
      wholes_.clear();
      reaches_.clear();
      for (const DrawCommand& command : commands_) {
        reaches_.push_back(ReachOf(command, ground_));
        if (DrawnWholeOnly(command)) wholes_.push_back(reaches_.back());
      }
      for (const PanelPictures& pictures : panelPictures_)
        for (const std::optional<DrawCommand>& picture : {pictures.art, pictures.label})
          if (picture && DrawnWholeOnly(*picture)) wholes_.push_back(BoundsOf(*picture));
      damage.Cover(wholes_);
    }
  }
  if (!damage.none()) Flush(damage);
  texts_.EndFrame();
  sprites_.EndFrame();
  tintedCopies_.EndFrame();
  return damage;
}

// SDL's software renderer starts a scaled picture's sampling where its clip cuts it: cut by an
// area drawn again, it would not match the pixels of it drawn whole around that area.
bool Renderer::DrawnWholeOnly(const DrawCommand& c) const {
  if (c.clockwise != 0 || c.flip != 0) return true;
  SDL_Texture* texture = Resolve(c.texture);
  int width = 0, height = 0;
  if (!texture || SDL_QueryTexture(texture, nullptr, nullptr, &width, &height) != 0) return false;
  return static_cast<int>(c.width) != width || static_cast<int>(c.height) != height;
}

// The named object's sprite rectangle in output pixels, its turn left out; looked up once a
// frame. Art whose clip object is not there is drawn whole.
std::optional<ClipRect> Renderer::ClipOf(const World& world, const std::string& name,
                                         const Projection& projection) {
  for (const auto& [known, clip] : clips_)
    if (known == name) return clip;
  std::optional<ClipRect> clip;
  const GameObject* object = world.Find(name).Get();
  if (object && object->sprite) {
    const Vec3 position = object->Position(), scale = object->LossyScale();
    const SpriteRenderer& sprite = *object->sprite;
    const Vec2 size{std::fabs(sprite.size.x * scale.x) * projection.pixelsPerUnit,
                    std::fabs(sprite.size.y * scale.y) * projection.pixelsPerUnit};
    const Vec2 at = projection.ToOutput(position.x, position.y);
    const int left = static_cast<int>(std::lround(at.x - sprite.pivot.x * size.x));
    const int top = static_cast<int>(std::lround(at.y - (1 - sprite.pivot.y) * size.y));
    clip = ClipRect{left, top,
                    static_cast<int>(std::lround(at.x + (1 - sprite.pivot.x) * size.x)) - left,
                    static_cast<int>(std::lround(at.y + sprite.pivot.y * size.y)) - top};
  }
  clips_.emplace_back(name, clip);
  return clip;
}

// Returns how many pictures it left out, still being rasterised.
size_t Renderer::MakeCommands(const Projection& projection, SpriteCache::Pending pending) {
  commands_.clear();
  Pass pass{projection, pending};
  for (const Item& item : items_) {
    if (item.object)
      QueueObject(item, pass);
    else if (item.particle)
      QueueParticle(item, pass);
    else
      QueueDecal(item, pass);
  }
  return pass.leftPending;
}

void Renderer::QueueObject(const Item& item, Pass& pass) {
  const GameObject& object = *item.object;
  const Vec3 position = item.position;
  const Projection& projection = pass.projection;
  const Vec3 scale = object.LossyScale();
  const float degrees = object.Rotation().ZDegrees();
  const Vec2 at = projection.ToOutput(position.x, position.y);
  const Color material = object.sprite ? object.sprite->color : Color{};

  if (object.sprite && object.sprite->visible && !object.sprite->sprite.empty()) {
    const SpriteRenderer& sprite = *object.sprite;
    const Vec2 size{sprite.size.x * scale.x * projection.pixelsPerUnit,
                    sprite.size.y * scale.y * projection.pixelsPerUnit};
    const Quad quad{at, size, sprite.pivot, degrees};
    if (material.a > 0 && size.x != 0 && size.y != 0 && MayShow(quad, item.clip)) {
      const SpriteCache::Picture picture =
          pass.Sprite(sprites_, sprite.sprite, std::fabs(size.x), std::fabs(size.y));
      Queue(picture.texture, quad, material, picture.opaque, item.clip);
    }
  }

  if (object.text && !object.text->text.empty())
    QueueLabel(*object.text, material, {position.x, position.y}, {scale.x, scale.y}, degrees, pass);
}

// The outline, when the label has one, goes first: centred on the glyphs, it rims them.
void Renderer::QueueLabel(const TextLabel& label, Color material, Vec2 position, Vec2 scale,
                          float degrees, Pass& pass) {
  const Projection& projection = pass.projection;
  const Color color = Multiply(label.color, material);
  const Vec2 pivot{AlignmentPivot(label.alignment), 0.5f};
  const float radians = degrees * std::numbers::pi_v<float> / 180;
  const Vec2 offset{label.offset.x * scale.x, label.offset.y * scale.y};
  const Vec2 at =
      projection.ToOutput(position.x + offset.x * std::cos(radians) - offset.y * std::sin(radians),
                          position.y + offset.x * std::sin(radians) + offset.y * std::cos(radians));
  const float linePixels = label.fontSize * label.characterSize * projection.pixelsPerUnit;
  const Vec2 bound = TextBoundInLines(label.text) * linePixels +
                     Vec2{2, 2} * (label.outline * label.fontSize * label.characterSize *
                                   projection.pixelsPerUnit);
  if (color.a <= 0 || !MayShow({at, {bound.x * scale.x, bound.y * scale.y}, pivot, degrees}))
    return;
  const float rasterPixels = linePixels * std::max(std::fabs(scale.x), std::fabs(scale.y));
  const TextCache::Entry* entry = texts_.Get(label.text, label.bold, label.alignment, rasterPixels);
  if (!entry) return;
  // One rasterised line stands for fontSize x characterSize world units.
  const float pixels = linePixels / static_cast<float>(entry->lineHeight);
  const Vec2 glyphs{pivot.x, CapitalPivot(*entry)};
  const auto quad = [&](const TextCache::Entry& drawn, Vec2 drawnPivot) {
    return Quad{at,
                {static_cast<float>(drawn.width) * pixels * scale.x,
                 static_cast<float>(drawn.height) * pixels * scale.y},
                drawnPivot,
                degrees};
  };
  if (label.outline > 0) {
    if (const TextCache::Entry* rim =
            texts_.Get(label.text, label.bold, label.alignment, rasterPixels, label.outline)) {
      // The pivot that puts the rim's centre where the glyphs' centre is.
      const Vec2 rimPivot{0.5f - (0.5f - glyphs.x) * static_cast<float>(entry->width) /
                                     static_cast<float>(rim->width),
                          0.5f - (0.5f - glyphs.y) * static_cast<float>(entry->height) /
                                     static_cast<float>(rim->height)};
      Color rimColor = Multiply(label.outlineColor, material);
      rimColor.a *= label.color.a;
      Queue(rim->texture, quad(*rim, rimPivot), rimColor);
    }
  }
  Queue(entry->texture, quad(*entry, glyphs), color);
}

void Renderer::QueueParticle(const Item& item, Pass& pass) {
  const Particle& particle = *item.particle;
  const Projection& projection = pass.projection;
  const float size = particle.Size() * projection.pixelsPerUnit;
  const Color color = particle.CurrentColor();
  const Quad quad{projection.ToOutput(particle.position.x, particle.position.y),
                  {size, size},
                  {0.5f, 0.5f},
                  particle.rotation};
  if (!(size > 0) || color.a <= 0 || !MayShow(quad, item.clip)) return;
  Queue(pass.Sprite(sprites_, particle.sprite, size, size).texture, quad, color, false, item.clip);
}

void Renderer::QueueDecal(const Item& item, Pass& pass) {
  const Decal& decal = *item.decal;
  const Projection& projection = pass.projection;
  const Vec2 at = projection.ToOutput(decal.position.x, decal.position.y);
  const Vec2 size = decal.size * projection.pixelsPerUnit;
  if (decal.color.a <= 0 || !(size.x > 0) || !(size.y > 0)) return;
  if (!decal.sprite.empty()) {
    const Quad quad{at, size, {0.5f, 0.5f}, decal.degrees};
    if (MayShow(quad, item.clip))
      Queue(pass.Sprite(sprites_, decal.sprite, size.x, size.y).texture, quad, decal.color, false,
            item.clip);
    return;
  }
  const Vec2 bound = TextBoundInLines(decal.text) * size.y;
  if (decal.text.empty() || !MayShow({at, bound, {0.5f, 0.5f}, decal.degrees}, item.clip)) return;
  const TextCache::Entry* entry = texts_.Get(decal.text, true, TextAlign::Center, size.y);
  if (!entry) return;
  const float pixels = size.y / static_cast<float>(entry->lineHeight);
  Queue(entry->texture,
        {at,
         {static_cast<float>(entry->width) * pixels, static_cast<float>(entry->height) * pixels},
         {0.5f, 0.5f},
         decal.degrees},
        decal.color, false, item.clip);
}

// Whether a picture can show in the view and its clip, so that one wholly outside them (a
// panel waiting off screen to slide in, a gem still above the board) costs no rasterising.
// Turned, it lies within its pivot's distance to its farthest corner.
bool Renderer::MayShow(const Quad& quad, const std::optional<ClipRect>& clip) const {
  const float width = std::fabs(quad.size.x), height = std::fabs(quad.size.y);
  float left = 0, top = 0, right = 0, bottom = 0;
  if (quad.degrees == 0) {
    // The pivot's share of the picture left of it and above it, as mirrored.
    left = quad.at.x - (quad.size.x < 0 ? 1 - quad.pivot.x : quad.pivot.x) * width;
    top = quad.at.y - (quad.size.y < 0 ? quad.pivot.y : 1 - quad.pivot.y) * height;
    right = left + width;
    bottom = top + height;
  } else {
    const float reach = std::hypot(std::max(quad.pivot.x, 1 - quad.pivot.x) * width,
                                   std::max(quad.pivot.y, 1 - quad.pivot.y) * height);
    left = quad.at.x - reach;
    top = quad.at.y - reach;
    right = quad.at.x + reach;
    bottom = quad.at.y + reach;
  }
  const auto overlaps = [&](int x, int y, int width, int height) {
    return right > static_cast<float>(x) && left < static_cast<float>(x + width) &&
           bottom > static_cast<float>(y) && top < static_cast<float>(y + height);
  };
  return overlaps(ground_.viewX, ground_.viewY, ground_.viewWidth, ground_.viewHeight) &&
         (!clip || overlaps(clip->x, clip->y, clip->width, clip->height));
}

// The panel's art and label, made before its frame is compared with the last one, so that
// the output the panel covers is known.
Renderer::PanelPictures Renderer::PicturePanel(const Panel& panel, const ScreenMapping& mapping) {
  PanelPictures pictures{{mapping.origin.x + panel.rect.x * mapping.scale,
                          mapping.origin.y + panel.rect.y * mapping.scale,
                          panel.rect.width * mapping.scale, panel.rect.height * mapping.scale},
                         mapping.scale,
                         std::nullopt,
                         std::nullopt,
                         {}};
  const GuiRect& outer = pictures.outer;
  pictures.area = PixelsAround(outer.x, outer.y, outer.x + outer.width, outer.y + outer.height);
  if (panel.ring > 0) return pictures;
  if (!panel.sprite.empty()) {
    const float side = std::min(outer.width, outer.height);
    const SpriteCache::Picture picture = sprites_.Get(panel.sprite, side, side);
    pictures.art = Prepare(
        picture.texture,
        {{outer.x + outer.width / 2, outer.y + outer.height / 2}, {side, side}, {0.5f, 0.5f}, 0},
        panel.text, false);
  }
  const TextCache::Entry* entry =
      panel.label.empty()
          ? nullptr
          : texts_.Get(panel.label, true, TextAlign::Center, outer.height * panel.labelHeight);
  if (entry) {
    const float fit =
        std::min(outer.height * panel.labelHeight / static_cast<float>(entry->lineHeight),
                 outer.width * kButtonLabelWidth / static_cast<float>(entry->width));
    const float margin = outer.width * (1 - kButtonLabelWidth) / 2;
    pictures.label =
        Prepare(entry->texture,
                {{outer.x + margin + (outer.width - 2 * margin) * panel.labelAlign,
                  outer.y + outer.height / 2},
                 {static_cast<float>(entry->width) * fit, static_cast<float>(entry->height) * fit},
                 {panel.labelAlign, CapitalPivot(*entry)},
                 0},
                panel.text, false);
  }
  for (const std::optional<DrawCommand>& picture : {pictures.art, pictures.label})
    if (picture) pictures.area = Union(pictures.area, BoundsOf(*picture));
  return pictures;
}

void Renderer::DrawPanel(const Panel& panel, const PanelPictures& pictures) {
  const SDL_FRect outer{pictures.outer.x, pictures.outer.y, pictures.outer.width,
                        pictures.outer.height};
  const float scale = pictures.scale;
  const float radius = outer.h * panel.cornerRadius;
  if (panel.ring > 0) {
    StrokeRoundedRect(sdl_, outer, radius, panel.ring * scale, panel.border);
    return;
  }
  const bool bordered = panel.border.a > 0;
  const float border = bordered ? kButtonBorderPixels * scale : 0;
  if (bordered) FillRoundedRect(sdl_, outer, radius, panel.border);
  if (panel.fill.a > 0) {
    FillRoundedRect(
        sdl_, {outer.x + border, outer.y + border, outer.w - 2 * border, outer.h - 2 * border},
        radius - border, panel.fill);
  }
  for (const std::optional<DrawCommand>& picture : {pictures.art, pictures.label})
    if (picture) Issue(*picture);
}

void Renderer::Queue(TextureId texture, const Quad& quad, Color color, bool opaque,
                     const std::optional<ClipRect>& clip) {
  if (std::optional<DrawCommand> command = Prepare(texture, quad, color, opaque)) {
    command->clip = clip;
    commands_.push_back(*command);
  }
}

std::optional<DrawCommand> Renderer::Prepare(TextureId id, const Quad& quad, Color color,
                                             bool opaque) const {
  SDL_Texture* texture = Resolve(id);
  if (!texture) return std::nullopt;
  const uint8_t alpha = ToByte(color.a);
  if (alpha < kLeastVisibleAlpha) return std::nullopt;
  float width = std::fabs(quad.size.x), height = std::fabs(quad.size.y);
  if (!std::isfinite(width) || !std::isfinite(height) || !std::isfinite(quad.at.x) ||
      !std::isfinite(quad.at.y))
    return std::nullopt;
  // Near the picture's own size, drawing it unscaled is sharper and, in software, several
  // times faster.
  int textureWidth = 0, textureHeight = 0;
  SDL_QueryTexture(texture, nullptr, nullptr, &textureWidth, &textureHeight);
  const auto nearly = [](float drawn, int own) {
    const float ownPixels = static_cast<float>(own);
    return std::fabs(drawn - ownPixels) < std::max(1.0f, ownPixels * kUnscaledShare);
  };
  if (nearly(width, textureWidth) && nearly(height, textureHeight)) {
    width = static_cast<float>(textureWidth);
    height = static_cast<float>(textureHeight);
  }
  // The pivot in the picture's own frame (y down); a flip mirrors it with the picture.
  float pivotX = quad.pivot.x * width, pivotY = (1 - quad.pivot.y) * height;
  int flip = SDL_FLIP_NONE;
  if (quad.size.x < 0) {
    flip |= SDL_FLIP_HORIZONTAL;
    pivotX = width - pivotX;
  }
  if (quad.size.y < 0) {
    flip |= SDL_FLIP_VERTICAL;
    pivotY = height - pivotY;
  }
  // SDL turns clockwise on a screen whose y grows downwards: the same turn, negated. A turned
  // picture leaves see-through corners, so only an upright opaque one may skip blending.
  const float clockwise = quad.degrees == 0 ? 0 : -quad.degrees;
  const bool blend = !(opaque && alpha == 255 && clockwise == 0 && flip == SDL_FLIP_NONE);
  return DrawCommand{id,
                     quad.at.x - pivotX,
                     quad.at.y - pivotY,
                     width,
                     height,
                     pivotX,
                     pivotY,
                     clockwise,
                     flip,
                     ToByte(color.r),
                     ToByte(color.g),
                     ToByte(color.b),
                     alpha,
                     blend};
}

SDL_Texture* Renderer::Resolve(TextureId texture) const {
  switch (texture.source) {
    case TextureSource::Sprite:
      return sprites_.Resolve(texture);
    case TextureSource::Text:
      return texts_.Resolve(texture);
    case TextureSource::None:
      break;
  }
  return nullptr;
}

// A texture let go since the command was made draws nothing, never another picture.
void Renderer::Issue(const DrawCommand& c) {
  SDL_Texture* texture = Resolve(c.texture);
  if (!texture) return;
  ApplyClip(c.clip);
  SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(texture, c.a);
  SDL_SetTextureBlendMode(texture, c.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
  const SDL_FRect target{c.x, c.y, c.width, c.height};
  const float largest = std::max(c.width, c.height);
  const bool huge = largest > MostPixelsWhole();
  if (c.clockwise == 0 && c.flip == SDL_FLIP_NONE) {
    if ((!(c.clip || huge) || !IssueCut(texture, c)) &&
        (huge || !IssueTintedCopy(texture, c, {}, target)))
      SDL_RenderCopyF(sdl_, texture, nullptr, &target);
  } else if (huge) {
    IssueAsTriangles(texture, c, true);
  } else if (software_ && largest <= kTrianglesMaxPixels) {
    IssueAsTriangles(texture, c, false);
  } else {
    const SDL_FPoint pivot{c.pivotX, c.pivotY};
    SDL_RenderCopyExF(sdl_, texture, nullptr, &target, c.clockwise, &pivot,
                      static_cast<SDL_RendererFlip>(c.flip));
  }
}

// What of the output a command may draw on: the view, cut further by its own clip.
SDL_FRect Renderer::DrawableOf(const DrawCommand& c) const {
  int left = ground_.viewX, top = ground_.viewY;
  int right = ground_.viewX + ground_.viewWidth, bottom = ground_.viewY + ground_.viewHeight;
  if (c.clip) {
    left = std::max(left, c.clip->x);
    top = std::max(top, c.clip->y);
    right = std::min(right, c.clip->x + c.clip->width);
    bottom = std::min(bottom, c.clip->y + c.clip->height);
  }
  return {static_cast<float>(left), static_cast<float>(top), static_cast<float>(right - left),
          static_cast<float>(bottom - top)};
}

// SDL's software renderer scales a picture that reaches past the target's edge whole into a
// scratch picture before it clips it, which for a cloud twice the board's size is most of a
// frame's work: an upright picture reaching past what it may draw on is drawn as the part of
// its texture that can show. That part is whole texels, so it may reach a little past, which
// SDL still cuts. False when it was not cut (it lies within).
bool Renderer::IssueCut(SDL_Texture* texture, const DrawCommand& c) {
  const SDL_FRect drawable = DrawableOf(c);
  const float left = drawable.x, top = drawable.y;
  const float right = drawable.x + drawable.w, bottom = drawable.y + drawable.h;
  if (c.x >= left && c.y >= top && c.x + c.width <= right && c.y + c.height <= bottom) return false;
  int textureWidth = 0, textureHeight = 0;
  SDL_QueryTexture(texture, nullptr, nullptr, &textureWidth, &textureHeight);
  const float texelsX = static_cast<float>(textureWidth) / c.width;
  const float texelsY = static_cast<float>(textureHeight) / c.height;
  // Clamped before they become whole texels: a picture many times the output's size puts its
  // edges far beyond any integer.
  const auto texel = [](float at, int count, float (*round)(float)) {
    return static_cast<int>(round(std::clamp(at, 0.0f, static_cast<float>(count))));
  };
  const int x0 = texel((left - c.x) * texelsX, textureWidth, std::floor);
  const int y0 = texel((top - c.y) * texelsY, textureHeight, std::floor);
  const int x1 = texel((right - c.x) * texelsX, textureWidth, std::ceil);
  const int y1 = texel((bottom - c.y) * texelsY, textureHeight, std::ceil);
  if (x1 <= x0 || y1 <= y0) return true;  // nothing of it shows
  const SDL_Rect source{x0, y0, x1 - x0, y1 - y0};
  const SDL_FRect part{
      c.x + static_cast<float>(x0) / texelsX, c.y + static_cast<float>(y0) / texelsY,
      static_cast<float>(source.w) / texelsX, static_cast<float>(source.h) / texelsY};
  // Magnified so far that a texel past the edge is itself huge, the part is cut exactly, as
  // triangles (sampled at the nearest texel, which is all that shows of one that large).
  if (std::max(part.w, part.h) > MostPixelsWhole())
    IssueAsTriangles(texture, c, true);
  else if (!IssueTintedCopy(texture, c, {source.x, source.y, source.w, source.h}, part))
    SDL_RenderCopyF(sdl_, texture, &source, &part);
  return true;
}

float Renderer::MostPixelsWhole() const {
  return static_cast<float>(kWholeOutputs * std::max(ground_.outputWidth, ground_.outputHeight));
}

namespace {

// A convex polygon with its texture coordinates: a picture's four corners, and at most one
// more for each edge of the rectangle it is cut to. Doubles: the corners may lie far out.
struct ClipVertex {
  double x, y, u, v;
};
struct ClipPolygon {
  static constexpr size_t kMost = 8;
  std::array<ClipVertex, kMost> vertices;
  size_t count = 0;
  // Rounding may make a corner of a thin sliver more than a cut can add: it is dropped.
  void Add(const ClipVertex& vertex) {
    if (count < kMost) vertices[count++] = vertex;
  }
};

// The part on the inner side of one edge of a rectangle (Sutherland and Hodgman).
ClipPolygon CutAlong(const ClipPolygon& polygon, double ClipVertex::*axis, double edge,
                     bool keepBelow) {
  ClipPolygon kept;
  const auto inside = [&](const ClipVertex& p) {
    return keepBelow ? p.*axis <= edge : p.*axis >= edge;
  };
  for (size_t i = 0; i < polygon.count; ++i) {
    const ClipVertex& a = polygon.vertices[i];
    const ClipVertex& b = polygon.vertices[(i + 1) % polygon.count];
    if (inside(a)) kept.Add(a);
    if (inside(a) != inside(b)) {
      const double t = (edge - a.*axis) / (b.*axis - a.*axis);
      kept.Add({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.u + (b.u - a.u) * t,
                a.v + (b.v - a.v) * t});
    }
  }
  return kept;
}

}  // namespace

// In software, a tinted picture (or the part of it that shows) is drawn as its tinted copy at
// the drawn size (see TintedCopies): even unscaled, SDL's modulated blend costs three times
// its plain one. The copy's size and place are the whole pixels SDL would cover. False when
// not drawn so.
bool Renderer::IssueTintedCopy(SDL_Texture* texture, const DrawCommand& c,
                               const TintedCopies::Part& part, const SDL_FRect& drawn) {
  if (!software_ || (c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255)) return false;
  const int width = static_cast<int>(drawn.w), height = static_cast<int>(drawn.h);
  if (width <= 0 || height <= 0) return false;
  SDL_Texture* copy =
      tintedCopies_.Get(texture, c.texture, width, height, {c.r, c.g, c.b, c.a}, part);
  if (!copy) return false;
  const SDL_Rect target{static_cast<int>(drawn.x), static_cast<int>(drawn.y), width, height};
  SDL_RenderCopy(sdl_, copy, nullptr, &target);
  return true;
}

// The same picture as SDL_RenderCopyEx draws: mirrored within its rectangle, then turned
// clockwise about the pivot. `cut`: only what lies within what it may draw on (and a pixel
// around, which SDL's clip takes off) is handed over.
void Renderer::IssueAsTriangles(SDL_Texture* texture, const DrawCommand& c, bool cut) {
  const float radians = c.clockwise * std::numbers::pi_v<float> / 180;
  const float cosine = std::cos(radians), sine = std::sin(radians);
  const SDL_Color colour{c.r, c.g, c.b, c.a};
  const bool mirrorX = (c.flip & SDL_FLIP_HORIZONTAL) != 0;
  const bool mirrorY = (c.flip & SDL_FLIP_VERTICAL) != 0;
  std::array<SDL_Vertex, ClipPolygon::kMost> corners;
  const std::array<SDL_FPoint, 4> unit{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
  for (size_t i = 0; i < unit.size(); ++i) {
    const float dx = unit[i].x * c.width - c.pivotX, dy = unit[i].y * c.height - c.pivotY;
    corners[i] = {
        {c.x + c.pivotX + dx * cosine - dy * sine, c.y + c.pivotY + dx * sine + dy * cosine},
        colour,
        {mirrorX ? 1 - unit[i].x : unit[i].x, mirrorY ? 1 - unit[i].y : unit[i].y}};
  }
  size_t count = unit.size();
  if (cut) {
    ClipPolygon polygon;
    for (size_t i = 0; i < count; ++i) {
      const SDL_FPoint at = corners[i].position;
      if (!std::isfinite(at.x) || !std::isfinite(at.y)) return;  // turned past float range
      polygon.Add({at.x, at.y, corners[i].tex_coord.x, corners[i].tex_coord.y});
    }
    const SDL_FRect drawable = DrawableOf(c);
    polygon = CutAlong(polygon, &ClipVertex::x, drawable.x - 1.0, false);
    polygon = CutAlong(polygon, &ClipVertex::x, drawable.x + drawable.w + 1.0, true);
    polygon = CutAlong(polygon, &ClipVertex::y, drawable.y - 1.0, false);
    polygon = CutAlong(polygon, &ClipVertex::y, drawable.y + drawable.h + 1.0, true);
    if (polygon.count < 3) return;  // nothing of it shows
    count = polygon.count;
    for (size_t i = 0; i < count; ++i) {
      const ClipVertex& p = polygon.vertices[i];
      corners[i] = {{static_cast<float>(p.x), static_cast<float>(p.y)},
                    colour,
                    {static_cast<float>(p.u), static_cast<float>(p.v)}};
    }
  }
  // A fan over the convex polygon.
  std::array<int, 3 * (ClipPolygon::kMost - 2)> triangles;
  int indices = 0;
  for (int i = 1; i + 1 < static_cast<int>(count); ++i) {
    triangles[indices++] = 0;
    triangles[indices++] = i;
    triangles[indices++] = i + 1;
  }
  SDL_RenderGeometry(sdl_, texture, corners.data(), static_cast<int>(count), triangles.data(),
                     indices);
}

// SDL's clip is the view's within the area drawn, cut further by the command's own; changed
// only when it differs.
void Renderer::ApplyClip(const std::optional<ClipRect>& clip) {
  if (clip == applied_) return;
  applied_ = clip;
  ClipRect cut =
      Intersection({ground_.viewX, ground_.viewY, ground_.viewWidth, ground_.viewHeight}, area_);
  if (clip) cut = Intersection(cut, *clip);
  const SDL_Rect rect{cut.x, cut.y, cut.width, cut.height};
  SDL_RenderSetClipRect(sdl_, &rect);
}

// The bars, then the view's background, within the area drawn; in software each fill is a
// pass over every pixel, so the bars are filled only when they show. SDL's clear ignores the
// clip: it fills only a whole output.
void Renderer::Fill() {
  const ClipRect viewRect{ground_.viewX, ground_.viewY, ground_.viewWidth, ground_.viewHeight};
  const bool whole = area_ == OutputOf(ground_);
  SDL_RenderSetClipRect(sdl_, nullptr);
  SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
  const bool barsShow = viewRect.x > 0 || viewRect.y > 0 || viewRect.width < ground_.outputWidth ||
                        viewRect.height < ground_.outputHeight;
  const auto fill = [&](const ClipRect& rect, bool clear) {
    const SDL_Rect sdlRect{rect.x, rect.y, rect.width, rect.height};
    if (clear)
      SDL_RenderClear(sdl_);
    else if (!rect.empty())
      SDL_RenderFillRect(sdl_, &sdlRect);
  };
  if (barsShow) {
    SDL_SetRenderDrawColor(sdl_, ToByte(ground_.bars.r), ToByte(ground_.bars.g),
                           ToByte(ground_.bars.b), 255);
    fill(area_, whole);
  }
  SDL_SetRenderDrawColor(sdl_, ToByte(ground_.background.r), ToByte(ground_.background.g),
                         ToByte(ground_.background.b), 255);
  const ClipRect view = Intersection(viewRect, area_);
  fill(view, whole && !barsShow);
  const SDL_Rect clip{view.x, view.y, view.width, view.height};
  SDL_RenderSetClipRect(sdl_, &clip);
  applied_.reset();
}

// Draws the frame's commands in each area changed, those the backdrop holds by copying it, and
// the panels over them, outside the list the backdrop is made from.
void Renderer::Flush(const Damage& damage) {
  const size_t held =
      backdrop_.Draw(ground_, commands_, [this](std::span<const DrawCommand> commands) {
        Fill();
        for (const DrawCommand& command : commands) Issue(command);
      });
  for (const ClipRect& area : damage.areas()) {
    area_ = area;
    if (held > 0)
      backdrop_.Copy(ground_, area);
    else
      Fill();
    applied_.reset();  // the backdrop and the fill leave the view's clip within the area
    for (size_t i = held; i < commands_.size(); ++i)
      if (damage.whole() || Meet(reaches_[i], area)) Issue(commands_[i]);
    const SDL_Rect clip{area.x, area.y, area.width, area.height};
    SDL_RenderSetClipRect(sdl_, &clip);
    applied_.reset();
    for (size_t i = 0; i < panels_.size(); ++i)
      if (damage.whole() || Meet(panelAreas_[i], area)) DrawPanel(panels_[i], panelPictures_[i]);
  }
  area_ = OutputOf(ground_);
  SDL_RenderSetClipRect(sdl_, nullptr);
  applied_.reset();
}

}  // namespace gemtide
