/*
 * Runs the frame as a fixed chain of passes over the shared world, clock and services. Calls made
 * from behaviours mostly queue work: a scene request, an unstarted behaviour, a repeating call or
 * a removal waits in its own list until its pass in Step reaches it. Removal has two stages,
 * marking in the world and then FlushRemovals, which detaches the object from the services before
 * the world lets it go. Pointers and references held during a pass rely on that delay.
 */
#include "platform/engine.h"

#include <algorithm>
#include <cassert>

#include "platform/game_time.h"

namespace gemtide {

Engine::Engine(EngineConfig config, BehaviourRegistry registry, Store& store, Log& log)
    : store(store), log(log), registry(std::move(registry)), config_(std::move(config)) {
  world.audio = &audio;
  audio.events = &events;
  // The newest engine over a store and log hears them; one made to replace another takes
  // them over before the old one goes.
  store.events = &events;
  log.events = &events;
  random.Seed(config_.seed);
  ads = config_.ads;
  assert(ads && "EngineConfig::ads: hand in an advertising service");
}

Engine::~Engine() {
  // Detach only if still attached: a newer engine may already have put its own events here, and
  // clearing those would silence it.
  if (store.events == &events) store.events = nullptr;
  if (log.events == &events) log.events = nullptr;
  // Routines hold frames that point into behaviours: end them before the objects go.
  routines.Clear();
  tweens.Clear();
  physics.Clear();
}

void Engine::Step(const Input& frameInput) {
  // (a)
  if (!firstFrame_) {
    // Frame 0 skips this, so with a time scale of 1 the second Step is frame 1 at 1/60 s; at 0.5
    // it would be at 1/120 s.
    ++frame_;
    time_ += kFrameSeconds * timeScale;
  }
  firstFrame_ = false;
  events.BeginFrame(frame_);
  input = frameInput;
  ads->Frame(input);
  audio.BeginFrame(frame_);
  routines.now = time_;
  routines.frame = frame_;
  // Taken once, so a timeScale changed by a behaviour leaves physics and tweens on the same step
  // this frame. It is a full step even in the first frame, where time_ stays 0.
  const float dt = deltaTime();

  BuildPendingScene();   // (b)
  StartNewBehaviours();  // (c)
  physics.Step(dt);      // (d)
  MoveBodies3D(dt);
  RunPressBindings();
  RunUpdates();          // (e)
  routines.ResumeDue();  // (f)
  RunRepeatingCalls();   // (g)
  RunDelayedRemovals();
  tweens.Advance(dt);  // (h)
  RunGui();            // (i)
  FlushRemovals();     // (j)
}

void Engine::LoadScene(std::string name) {
  // The last request wins: a name drops data already parsed, and LoadSceneData drops a name, so at
  // most one of the two is pending.
  pendingSceneName_ = std::move(name);
  pendingScene_.reset();
}

Status Engine::LoadFirstScene(std::string name) {
  // Qualified because the member LoadScene hides the free function of that name.
  Result<SceneData> data =
      gemtide::LoadScene(config_.sceneFolder, name, registry, config_.overrides);
  if (!data) return data.error();
  LoadSceneData(std::move(data.value()));
  return Status::Ok();
}

void Engine::LoadSceneData(SceneData data) {
  pendingSceneName_.clear();
  pendingScene_ = std::make_unique<SceneData>(std::move(data));
}

void Engine::BuildPendingScene() {
  if (!pendingScene_ && !pendingSceneName_.empty()) {
    Result<SceneData> data =
        gemtide::LoadScene(config_.sceneFolder, pendingSceneName_, registry, config_.overrides);
    // Cleared before the result is checked, so a scene that fails to load is tried once and not
    // again every frame.
    pendingSceneName_.clear();
    if (!data) {
      log.Warn("cannot load the scene: " + data.error().message);
      return;
    }
    pendingScene_ = std::make_unique<SceneData>(std::move(data.value()));
  }
  if (!pendingScene_) return;

  // Nothing of the old scene survives, so let it all go now, before building.
  world.RemoveAll();
  ads->Clear();
  delayed_.clear();
  // Flushed here, not at the frame's end, so services let go of the old objects before new ones
  // are built, and their removal events precede SceneStarted.
  FlushRemovals();
  tweens.Clear();

  scene_ = std::move(pendingScene_);
  sceneName_ = scene_->name;
  camera.position = scene_->camera.position;
  camera.halfHeight = scene_->camera.halfHeight;
  events.Post(SceneStarted{sceneName_});
  for (auto& listener : sceneListeners_) listener(*scene_);

  // Scene-object fields may name any placed object, so resolve them once all exist.
  std::vector<BuiltBehaviour> created;
  // Emptied first, so no name can resolve to an object of the old scene.
  placed_.clear();
  const size_t firstSlotOrder = world.Count();
  for (const ObjectDesc& desc : scene_->objects)
    if (!desc.developer || config_.developer) BuildObject(desc, world, {}, created);
  // Copied before any SetUp or Start runs, since those may instantiate objects that would join the
  // same list.
  const auto& objects = world.Objects();
  placed_.assign(objects.begin() + static_cast<std::ptrdiff_t>(firstSlotOrder), objects.end());
  ResolveObjectFields(created, [this](std::string_view n) { return FindPlaced(n); });

  // Separate passes: every behaviour has its engine before the first SetUp, and SetUp has run on
  // all of them before the first Start, so Start may rely on its neighbours. An object destroyed
  // along the way is skipped.
  for (auto& [b, desc] : created) b->engine = this;
  for (auto& [b, desc] : created)
    if (!b->object->removed()) b->SetUp();
  for (auto& [b, desc] : created) {
    if (b->object->removed()) continue;
    b->started_ = true;
    b->Start();
  }
  for (const ObjectRef& r : placed_)
    if (r && r->audio && r->audio->playOnStart) r->audio->Play();
}

// With duplicate names the earliest created object wins. Instances made later are not searched,
// and no match gives an empty reference.
ObjectRef Engine::FindPlaced(std::string_view name) const {
  for (const ObjectRef& r : placed_)
    if (GameObject* o = r.Get(); o && o->name == name) return r;
  return {};
}

void Engine::Created(const std::vector<BuiltBehaviour>& behaviours) {
  for (auto& [b, desc] : behaviours) b->engine = this;
  for (auto& [b, desc] : behaviours) {
    // Queued before SetUp, so a behaviour starts ahead of any that its own SetUp instantiates.
    unstarted_.push_back(b);
    b->SetUp();
  }
}

void Engine::StartNewBehaviours() {
  std::vector<Behaviour*> starting;
  // Swapped out because Start may instantiate: the new behaviours go into the emptied list and
  // wait for the next frame, and the loop's vector never grows.
  starting.swap(unstarted_);
  for (Behaviour* b : starting) {
    if (b->object->removed()) continue;
    b->started_ = true;
    b->Start();
  }
}

void Engine::RefreshWalked() {
  const std::vector<ObjectRef>& objects = world.Objects();
  auto gone = [](const ObjectRef& r) { return !r; };
  std::erase_if(behaving_, gone);
  std::erase_if(moving3d_, gone);
  // The world's list is in creation order: what is new since the last look is at its end.
  size_t first = objects.size();
  while (first > 0 && objects[first - 1]->creationOrder() >= nextUnwalked_) --first;
  // With nextUnwalked_ at 7 and creation orders 3, 5, 7, 8, the scan back stops at index 2; 7 and
  // 8 are looked at and nextUnwalked_ becomes 9.
  for (size_t i = first; i < objects.size(); ++i) {
    const GameObject& object = *objects[i];
    if (!object.behaviours.empty()) behaving_.push_back(objects[i]);
    if (object.body3d) moving3d_.push_back(objects[i]);
  }
  if (!objects.empty()) nextUnwalked_ = objects.back()->creationOrder() + 1;
}

void Engine::MoveBodies3D(float dt) {
  RefreshWalked();
  for (const ObjectRef& r : moving3d_) {
    GameObject* object = r.Get();
    if (!object || object->removed() || !object->ActiveInHierarchy()) continue;
    object->SetPosition(object->Position() + object->body3d->velocity * dt);
  }
}

// Only the object the point query returns is considered. Its first started, enabled behaviour with
// the bound name and operation gets the call, and the walk ends there.
void Engine::RunPressBindings() {
  if (!input.fire1Down) return;
  const Vec3 at = camera.ScreenToWorld(input.pointer);
  const ObjectRef hit = physics.PointQuery({at.x, at.y});
  if (!hit || !hit->onPress) return;
  for (auto& b : hit->behaviours) {
    const BehaviourRegistry::Entry* entry = registry.EntryOf(*b);
    if (!b->started_ || !b->enabled || entry->name != hit->onPress->behaviour) continue;
    if (const OperationInfo* operation = entry->FindOperation(hit->onPress->operation)) {
      operation->call(*b);
      return;
    }
  }
}

void Engine::RunUpdates() {
  // Objects made during this pass are not started, so they would be skipped anyway.
  RefreshWalked();
  // Update may instantiate freely, as behaving_ changes only in RefreshWalked, which no call from
  // a behaviour reaches.
  for (const ObjectRef& r : behaving_) {
    GameObject* object = r.Get();
    if (!object || object->removed() || !object->ActiveInHierarchy()) continue;
    for (size_t j = 0; j < object->behaviours.size(); ++j) {
      Behaviour* b = object->behaviours[j].get();
      // Removal is checked again for each behaviour, because an earlier one on the same object may
      // have just destroyed it.
      if (b->started_ && b->enabled && !object->removed()) b->Update();
    }
  }
}

void Engine::RunRepeatingCalls() {
  // Fixed up front, so calls registered during this pass wait for the next frame. Entries are
  // erased only in FlushRemovals, which keeps the indices valid.
  const size_t count = repeating_.size();
  for (size_t i = 0; i < count; ++i) {
    RepeatingCall& call = repeating_[i];
    GameObject* owner = call.owner.Get();
    if (!owner || owner->removed()) continue;
    // time_ is a sum of many rounded steps and may fall a hair short of the due time; the
    // tolerance keeps the call in its intended frame.
    if (time_ + kWakeTolerance < call.next) continue;
    // Counted from the due time, not from now, so lateness doesn't add up: due at 1.00 with period
    // 0.5 and run at 1.01, it is next due at 1.50. An overdue call still runs only once per frame.
    call.next += call.period;
    // The call may register more calls; copy what it needs before the vector grows.
    std::function<void()> fn = call.call;
    fn();
  }
}

// Drops entries whose object has already gone, then marks the due ones; FlushRemovals takes them
// out later in the same frame.
void Engine::RunDelayedRemovals() {
  std::vector<ObjectRef> due;
  std::erase_if(delayed_, [&](const DelayedRemoval& d) {
    if (!d.object) return true;
    if (time_ + kWakeTolerance < d.at) return false;
    due.push_back(d.object);
    return true;
  });
  for (const ObjectRef& r : due) world.Remove(r);
}

void Engine::RunGui() {
  gui.Begin(input, camera.screen.y);
  RefreshWalked();
  for (const ObjectRef& r : behaving_) {
    GameObject* object = r.Get();
    if (!object || object->removed() || !object->ActiveInHierarchy()) continue;
    for (auto& b : object->behaviours)
      if (b->started_ && b->enabled) b->OnGui();
  }
}

void Engine::FlushRemovals() {
  const auto& pending = world.PendingRemovals();
  if (pending.empty()) return;
  for (const ObjectRef& r : pending) {
    // The object is still whole here, so its last state can be read; this must stay ahead of
    // world.FlushRemovals.
    if (events.postRemovals) events.Post(RemovalOf(*r));
    routines.DropOwner(r);
    tweens.DropTarget(r);
    physics.DropObject(r);
  }
  std::erase_if(repeating_, [](const RepeatingCall& c) {
    GameObject* o = c.owner.Get();
    return !o || o->removed();
  });
  // These are raw pointers, so they must go while their objects still exist. The walked lists hold
  // references instead and are pruned in RefreshWalked.
  std::erase_if(unstarted_, [](Behaviour* b) { return b->object->removed(); });
  world.FlushRemovals();
}

ObjectRef Engine::Instantiate(const Template& original, Vec3 position, Quat rotation,
                              ObjectRef parent) {
  std::vector<BuiltBehaviour> created;
  ObjectRef ref = BuildInstance(original.root, original.name + std::string(kInstanceSuffix),
                                position, rotation, world, parent, created);
  if (!created.empty()) {
    ResolveObjectFields(created, [this](std::string_view n) { return FindPlaced(n); });
    Created(created);
  }
  // Plays at once, without waiting for Start. The reference still holds even if SetUp destroyed
  // the object, since that only marks it.
  if (ref->audio && ref->audio->playOnStart) ref->audio->Play();
  return ref;
}

ObjectRef Engine::Instantiate(const TemplateRef& original, Vec3 position, Quat rotation,
                              ObjectRef parent) {
  if (!original) {
    log.Warn("instantiate: no template given");
    return {};
  }
  return Instantiate(*original, position, rotation, parent);
}

ObjectRef Engine::Instantiate(ObjectRef original, Vec3 position, Quat rotation, ObjectRef parent) {
  GameObject* source = original.Get();
  if (!source) {
    log.Warn("instantiate: the object to copy is gone");
    return {};
  }
  // Copies the source as it is now, under its current name, so copying an instance adds the suffix
  // a second time.
  Template copy{source->name, Snapshot(*source, registry)};
  return Instantiate(copy, position, rotation, parent);
}

void Engine::Destroy(ObjectRef object, double delay) {
  if (!object) return;
  if (delay <= 0) {
    world.Remove(object);
    return;
  }
  // Due in game time: a delay of 0.5 asked at 2.0 falls due at 2.5, and later in real time if the
  // time scale drops.
  delayed_.push_back({object, time_ + delay});
}

// The pointer leads into the current scene's data, so it must not be kept past the next scene
// build.
const TemplateRef* Engine::FindTemplate(std::string_view name) const {
  if (!scene_) return nullptr;
  auto it = scene_->templates.find(name);
  return it == scene_->templates.end() ? nullptr : &it->second;
}

void Engine::StartRoutine(const Behaviour& owner, Routine routine) {
  routines.Start(owner.object, std::move(routine));
}

void Engine::Repeat(const Behaviour& owner, std::string operation, double first, double period,
                    std::function<void()> call) {
  // With `first` at 0, a call registered from Update runs in this same frame; one registered by
  // another repeating call waits for the next.
  repeating_.push_back(
      {owner.object, std::move(operation), time_ + first, period, std::move(call)});
}

void Engine::AddSceneListener(std::function<void(const SceneData&)> listener) {
  // A listener must not add another while it is being called, as that could move the vector being
  // walked.
  sceneListeners_.push_back(std::move(listener));
}

std::vector<std::string> Engine::RepeatingCallsOf(ObjectRef owner) const {
  std::vector<std::string> names;
  for (const RepeatingCall& c : repeating_)
    if (c.owner.SameHandle(owner)) names.push_back(c.operation);
  return names;
}

}  // namespace gemtide
