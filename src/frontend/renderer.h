// Draws a World through the main camera: sprites, labels and particles by depth (larger z
// first, equal z in creation order), then the interface's buttons on top. The world becomes a
// list of draw commands that name their textures by id, drawn through the backdrop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "frontend/backdrop.h"
#include "frontend/blit.h"
#include "frontend/sprite_cache.h"
#include "frontend/view.h"
#include "platform/math.h"

struct SDL_FRect;
struct SDL_Renderer;
struct SDL_Texture;

namespace gemtide {

class GameObject;
struct Decal;
struct Particle;
struct TextLabel;

class Renderer {
 public:
  Renderer(SDL_Renderer* sdl, SpriteCache& sprites, TextCache& texts);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // `overlay` draws last, over the interface's buttons (adverts, say); `decals`, the view's
  // effects, by depth among the world's objects. Returns what it drew: nothing when the
  // picture would be the last one drawn, pixel for pixel; on a target that keeps its pixels,
  // only the areas that changed; else the whole.
  Damage Draw(const World& world, const Camera& camera, const Gui& gui,
              const std::vector<Panel>& overlay, const Particles& particles,
              const ScreenMapping& mapping, std::span<const Decal> decals = {});
  // Forgets every texture it holds or remembers (the device lost their contents).
  void ReleaseTextures();
  // The next frame is drawn whole even if it is the last one's picture (the target lost it).
  void Redraw() { last_.Forget(); }
  // Whether the target keeps its pixels from one frame to the next, so that a frame may draw
  // only what changed; a GPU's back buffer is undefined once shown.
  bool keepsPicture() const { return software_; }

  Color background{0.07f, 0.05f, 0.18f, 1};  // the view, behind everything drawn
  Color bars{0.01f, 0.01f, 0.03f, 1};        // around the view when its aspect differs

 private:
  // Output pixels: where the pivot lands, the signed size (negative flips), the pivot (0..1
  // from the bottom left) and the turn anticlockwise.
  struct Quad {
    Vec2 at, size, pivot;
    float degrees = 0;
  };
  struct Item {
    float z;
    uint64_t order;
    const GameObject* object;  // or else a particle, or else a decal
    const Particle* particle;
    const Decal* decal;
    Vec3 position;
    std::optional<ClipRect> clip;  // of its sprite or particle
  };
  struct Projection {
    Vec2 centre;  // the camera's position, output pixels
    Vec2 camera;
    float pixelsPerUnit;
    Vec2 ToOutput(float x, float y) const {
      return {centre.x + (x - camera.x) * pixelsPerUnit, centre.y - (y - camera.y) * pixelsPerUnit};
    }
  };
  struct Pass;  // one making of the frame's command list
  // What a panel draws besides its rounded rectangles, and all the output it covers.
  struct PanelPictures {
    GuiRect outer;  // output pixels
    float scale;    // output pixels per logical pixel
    std::optional<DrawCommand> art, label;
    ClipRect area;
  };

  std::optional<ClipRect> ClipOf(const World& world, const std::string& name,
                                 const Projection& projection);
  size_t MakeCommands(const Projection& projection, SpriteCache::Pending pending);
  void QueueObject(const Item& item, Pass& pass);
  void QueueLabel(const TextLabel& label, Color material, Vec2 position, Vec2 scale, float degrees,
                  Pass& pass);
  void QueueParticle(const Item& item, Pass& pass);
  void QueueDecal(const Item& item, Pass& pass);
  PanelPictures PicturePanel(const Panel& panel, const ScreenMapping& mapping);
  void DrawPanel(const Panel& panel, const PanelPictures& pictures);
  bool DrawnWholeOnly(const DrawCommand& command) const;
  bool MayShow(const Quad& quad, const std::optional<ClipRect>& clip = {}) const;
  void Queue(TextureId texture, const Quad& quad, Color color, bool opaque = false,
             const std::optional<ClipRect>& clip = {});
  std::optional<DrawCommand> Prepare(TextureId texture, const Quad& quad, Color color,
                                     bool opaque) const;
  void ApplyClip(const std::optional<ClipRect>& clip);
  SDL_Texture* Resolve(TextureId texture) const;
  void Issue(const DrawCommand& command);
  SDL_FRect DrawableOf(const DrawCommand& command) const;
  float MostPixelsWhole() const;  // the largest picture handed to SDL uncut
  bool IssueCut(SDL_Texture* texture, const DrawCommand& command);
  bool IssueTintedCopy(SDL_Texture* texture, const DrawCommand& command,
                       const TintedCopies::Part& part, const SDL_FRect& drawn);
  void IssueAsTriangles(SDL_Texture* texture, const DrawCommand& command, bool cut);
  void Fill();
  void Flush(const Damage& damage);

  SDL_Renderer* sdl_;
  SpriteCache& sprites_;
  TextCache& texts_;
  bool software_;
  std::vector<Item> items_;  // kept between frames to save allocating
  Ground ground_{};
  std::vector<DrawCommand> commands_;  // the frame's, in drawing order
  std::vector<Panel> panels_;          // the frame's, over its commands: buttons, then overlay
  std::vector<PanelPictures> panelPictures_;  // of each panel
  std::vector<ClipRect> panelAreas_;
  std::vector<ClipRect> reaches_;  // of each command, made when the frame is drawn in part
  std::vector<ClipRect> wholes_;   // the frame's pictures that are drawn whole or not at all
  ClipRect area_{};                // what of the output is being drawn; all of it between frames
  // The frame's clips by the name of the object giving them; none: no such object is there.
  std::vector<std::pair<std::string, std::optional<ClipRect>>> clips_;
  std::optional<ClipRect> applied_;  // the command clip SDL cuts to now; none: the view's
  Backdrop backdrop_;
  LastPicture last_;
  TintedCopies tintedCopies_;
};

}  // namespace gemtide
