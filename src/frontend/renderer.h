// Draws a World through the main camera: sprites, labels and particles by depth (larger z
// first, equal z in creation order), then the interface's buttons on top.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "frontend/view.h"
#include "platform/math.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace gemtide {

class GameObject;
struct Particle;

class Renderer {
 public:
  Renderer(SDL_Renderer* sdl, SpriteCache& sprites, TextCache& texts);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // `overlay` draws last, over the interface's buttons (adverts, say).
  void Draw(const World& world, const Camera& camera, const Gui& gui,
            const std::vector<Panel>& overlay, const Particles& particles,
            const ScreenMapping& mapping);
  // Forgets every texture it holds or remembers (the device lost their contents).
  void ReleaseTextures();

  Color background{0.07f, 0.05f, 0.18f, 1};  // the view, behind everything drawn
  Color bars{0.01f, 0.01f, 0.03f, 1};        // around the view when its aspect differs

 private:
  // Output pixels: where the pivot lands, the signed size (negative flips), the pivot (0..1
  // from the bottom left) and the turn anticlockwise.
  struct Quad {
    Vec2 at, size, pivot;
    float degrees = 0;
  };
  // One picture drawn, as SDL takes it; equal commands draw equal pixels.
  struct Command {
    SDL_Texture* texture;
    float x, y, width, height;  // output pixels, top left
    float pivotX, pivotY;       // from the top left of the target
    float clockwise;            // degrees
    int flip;
    uint8_t r, g, b, a;
    bool blend;
    bool operator==(const Command&) const = default;
  };
  // What the fill under every command depends on.
  struct Ground {
    int viewX, viewY, viewWidth, viewHeight, outputWidth, outputHeight;
    Color bars, background;
    uint64_t textsLetGo;  // a let-go text's texture address may come back for another
    bool operator==(const Ground&) const = default;
  };
  struct Item {
    float z;
    uint64_t order;
    const GameObject* object;  // or else a particle
    const Particle* particle;
    Vec3 position;
  };
  struct Projection {
    Vec2 centre;  // the camera's position, output pixels
    Vec2 camera;
    float pixelsPerUnit;
    Vec2 ToOutput(float x, float y) const {
      return {centre.x + (x - camera.x) * pixelsPerUnit, centre.y - (y - camera.y) * pixelsPerUnit};
    }
  };

  void MakeCommands(const Projection& projection);
  void DrawObject(const GameObject& object, Vec3 position, const Projection& projection);
  void DrawParticle(const Particle& particle, const Projection& projection);
  void DrawPanel(const Panel& panel, const ScreenMapping& mapping);
  bool MayShow(const Quad& quad) const;
  void Queue(SDL_Texture* texture, const Quad& quad, Color color, bool opaque = false);
  std::optional<Command> Prepare(SDL_Texture* texture, const Quad& quad, Color color,
                                 bool opaque) const;
  void Issue(const Command& command);
  void IssueAsTriangles(const Command& command);
  void Fill();
  void Flush();
  bool RedrawBackdrop(size_t count);

  SDL_Renderer* sdl_;
  SpriteCache& sprites_;
  TextCache& texts_;
  bool software_ = false;
  std::vector<Item> items_;  // kept between frames to save allocating
  Ground ground_{}, lastGround_{};
  std::vector<Command> commands_, lastCommands_;
  // Software drawing keeps the fill and the leading commands that stay the same from frame to
  // frame (the background, a board at rest) in one picture, and copies it instead.
  SDL_Texture* backdrop_ = nullptr;
  size_t backdropCommands_ = 0;  // how many leading commands it holds; 0: not in use
  size_t lastSame_ = 0;          // how many leading commands the last frame shared with its own
};

}  // namespace gemtide
