#include "frontend/look_ahead.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "frontend/sprite_cache.h"
#include "frontend/text_cache.h"
#include "platform/scene.h"

namespace gemtide {

namespace {

float LargerScale(Vec3 scale) {
  return std::max(std::fabs(scale.x), std::fabs(scale.y));
}

ScenePictures::Label LabelOf(const TextLabel& text, Vec3 scale) {
  return {text.text,          text.bold,   text.alignment, text.fontSize * text.characterSize,
          LargerScale(scale), text.outline};
}

// Where an object of the data stands and how it is scaled, as the world will build it.
struct Placed {
  Vec3 position;
  Quat rotation;
  Vec3 scale{1, 1, 1};
  bool active = true;
};

Placed Child(const Placed& parent, const ObjectDesc& desc) {
  return {parent.position + parent.rotation.Rotate(desc.position.Scaled(parent.scale)),
          parent.rotation * desc.rotation, parent.scale.Scaled(desc.scale),
          parent.active && desc.active};
}

bool InView(const Camera& camera, Vec3 at) {
  return std::fabs(at.x - camera.position.x) <= camera.HalfWidth() &&
         std::fabs(at.y - camera.position.y) <= camera.halfHeight;
}

// `camera`: the scene's, for placed objects; none for a template, which stands nowhere yet.
void Visit(const ObjectDesc& desc, const Placed& parent, const Camera* camera,
           ScenePictures& pictures) {
  if (desc.developer) return;  // built only for a developer
  const Placed placed = Child(parent, desc);
  if (desc.sprite && desc.sprite->visible && !desc.sprite->sprite.empty())
    pictures.sprites.push_back({desc.sprite->sprite,
                                {std::fabs(desc.sprite->size.x * placed.scale.x),
                                 std::fabs(desc.sprite->size.y * placed.scale.y)}});
  if (camera && placed.active && desc.text && !desc.text->text.empty() && desc.text->color.a > 0 &&
      InView(*camera, placed.position))
    pictures.labels.push_back(LabelOf(*desc.text, placed.scale));
  for (const ObjectDesc& child : desc.children) Visit(child, placed, camera, pictures);
}

// The view's height in output pixels over the camera's in world units, as the renderer counts.
float PixelsPerUnit(float viewHeight, float halfHeight) {
  return viewHeight / (2 * halfHeight);
}

}  // namespace

ScenePictures PicturesOf(const SceneData& scene) {
  ScenePictures pictures;
  pictures.halfHeight = scene.camera.halfHeight;
  for (const ObjectDesc& desc : scene.objects) Visit(desc, {}, &scene.camera, pictures);
  for (const auto& [name, original] : scene.templates)
    if (original) Visit(original->root, {}, nullptr, pictures);
  return pictures;
}

LookAhead::LookAhead() = default;
LookAhead::~LookAhead() = default;

void LookAhead::SceneStarted(const SceneData& scene, NextScenes next) {
  // What the last scene wanted and did not get is of no use now.
  sprites_.clear();
  labels_.clear();
  walked_.clear();
  // Counted as asked for in this scene's first frame, what was kept for it stays that frame.
  kept_.clear();
  current_.assign(1, PicturesOf(scene));
  nextScenes_ = std::move(next);
  // A reading of the scenes to come still running is let go when it ends.
  next_ = {};
}

void LookAhead::Use(const World& world, const Camera& camera, float viewHeight, uint64_t frame,
                    SpriteCache& sprites, TextCache& texts, Clock::time_point deadline) {
  if (nextScenes_) {
    next_ = workers_.Submit([next = std::move(nextScenes_)] {
      std::vector<ScenePictures> pictures;
      for (const SceneData& scene : next()) pictures.push_back(PicturesOf(scene));
      return pictures;
    });
    nextScenes_ = nullptr;
  }
  for (const ScenePictures& pictures : current_) Want(pictures, viewHeight, false);
  current_.clear();
  if (next_.valid() && next_.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
    for (const ScenePictures& pictures : next_.get()) Want(pictures, viewHeight, true);
  if (frame >= nextWalk_) {
    nextWalk_ = frame + kWalkFrames;
    Walk(world, PixelsPerUnit(viewHeight, camera.halfHeight));
  }
  // Asking costs a look at the disk cache at most: every one is asked at once.
  std::erase_if(sprites_, [&](const Wanted<ScenePictures::Sprite>& wanted) {
    const Vec2 pixels = wanted.picture.size * wanted.pixelsPerUnit;
    return sprites.KeepOnDisk(wanted.picture.name, pixels.x, pixels.y, workers_);
  });
  // The labels kept count as asked for in the coming frame: past the text cache's budget, the
  // scene drawn until then would see them go first. A look-up each; one let go all the same
  // (a frame without a gap) is made again within a deadline.
  std::erase_if(kept_, [&](Wanted<ScenePictures::Label>& wanted) {
    const ScenePictures::Label& label = wanted.picture;
    const float pixels = LinePixels(wanted);
    if (texts.Refresh(label.text, label.bold, label.alignment, pixels) &&
        (label.outline <= 0 ||
         texts.Refresh(label.text, label.bold, label.alignment, pixels, label.outline)))
      return false;
    labels_.push_front(std::move(wanted));
    return true;
  });
  // A label takes a millisecond or two to make: the deadline leaves room for one.
  while (!labels_.empty() && Clock::now() < deadline) {
    const ScenePictures::Label& label = labels_.front().picture;
    const float pixels = LinePixels(labels_.front());
    (void)texts.Get(label.text, label.bold, label.alignment, pixels);
    if (label.outline > 0)
      (void)texts.Get(label.text, label.bold, label.alignment, pixels, label.outline);
    if (labels_.front().keep) kept_.push_back(std::move(labels_.front()));
    labels_.pop_front();
  }
}

// The pixels of a line as the renderer works them out, so the entry made is the one it asks for.
float LookAhead::LinePixels(const Wanted<ScenePictures::Label>& wanted) {
  return wanted.picture.line * wanted.pixelsPerUnit * wanted.picture.scale;
}

void LookAhead::Want(const ScenePictures& pictures, float viewHeight, bool labels) {
  const float pixelsPerUnit = PixelsPerUnit(viewHeight, pictures.halfHeight);
  for (const ScenePictures::Sprite& sprite : pictures.sprites)
    sprites_.push_back({sprite, pixelsPerUnit});
  if (!labels) return;
  for (const ScenePictures::Label& label : pictures.labels)
    labels_.push_back({label, pixelsPerUnit, true});
}

// A label whose text changed since the last look is made again, wherever it stands: one in
// view was made by the frame that drew it, and asking for it costs a look-up.
void LookAhead::Walk(const World& world, float pixelsPerUnit) {
  std::unordered_map<uint64_t, std::string> walked;
  for (const ObjectRef& ref : world.Objects()) {
    const GameObject* object = ref.Get();
    if (!object || object->removed() || !object->text || object->text->text.empty() ||
        !object->ActiveInHierarchy())
      continue;
    const TextLabel& text = *object->text;
    const float alpha = text.color.a * (object->sprite ? object->sprite->color.a : 1);
    if (!(alpha > 0)) continue;
    std::string& last = walked[object->creationOrder()];
    last = text.text;
    const auto before = walked_.find(object->creationOrder());
    if (before == walked_.end() || before->second != text.text)
      labels_.push_back({LabelOf(text, object->LossyScale()), pixelsPerUnit});
  }
  walked_ = std::move(walked);
}

}  // namespace gemtide
