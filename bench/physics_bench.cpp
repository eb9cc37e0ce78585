// Costs of 2D physics on a game board: a frame's step, and the point query behind every press.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/physics.h"

namespace gemtide {
namespace {

constexpr int kWidth = 9, kHeight = 8;  // 72 gem colliders
constexpr int kPlainObjects = 30;       // texts, bars and backgrounds without colliders
constexpr float kStep = 1.0f / 60.0f;

// `physics` is built from a reference to `world`, so `world` must be declared first and outlive
// it. Gems are pushed column by column, which lets a benchmark work out a gem's cell from its
// index.
struct Board {
  explicit Board(RigidBody2D birdBody) {
    for (int i = 0; i < kPlainObjects; ++i) world.Create("plain");
    for (int x = 0; x < kWidth; ++x) {
      for (int y = 0; y < kHeight; ++y) {
        ObjectRef gem = world.Create("gem");
        gem->collider.emplace();
        gem->SetPosition({float(x), float(y), -1});
        gems.push_back(gem);
      }
    }
    bird = world.Create("bird");
    bird->collider.emplace();
    bird->collider->shape = Collider2D::Shape::Circle;
    bird->body = birdBody;
    bird->SetPosition({-2, 4, -5});
    physics.Step(kStep);  // every body made
  }

  World world;
  Physics physics{world};
  std::vector<ObjectRef> gems;
  ObjectRef bird;
};

// Gravity scaled to 0 keeps the bird from falling out of place while frames are timed.
RigidBody2D Resting() {
  RigidBody2D body;
  body.gravityScale = 0;
  return body;
}

void BM_StepBoardAtRest(benchmark::State& state) {
  Board board(Resting());
  for (auto _ : state) board.physics.Step(kStep);
}
BENCHMARK(BM_StepBoardAtRest);

void BM_StepBirdFlying(benchmark::State& state) {
  RigidBody2D flying;
  flying.velocity = {4, 0};
  Board board(flying);
  int frame = 0;
  for (auto _ : state) {
    board.physics.Step(kStep);
    // Flap now and then and come back round, as a player keeps it over the board.
    if (++frame % 20 == 0) board.bird->body->velocity.y = 3;
    // At 4 units a second and 1/60 s a step, the bird takes about 180 steps from x = -2 to past x
    // = 10. Its position is put back here, while its velocity carries on.
    if (board.bird->Position().x > kWidth + 1) board.bird->SetPosition({-2, 4, -5});
    board.bird->SetRotation(Quat::AngleAxisZ(board.bird->body->velocity.y));
  }
}
BENCHMARK(BM_StepBirdFlying);

void BM_StepBoardAllMoved(benchmark::State& state) {
  Board board(Resting());
  float shift = 0;
  for (auto _ : state) {
    // The shift climbs by 0.01 a frame until it passes 0.5, then drops to 0, so it differs from
    // the frame before in each iteration and no gem stays where it was.
    shift = shift > 0.5f ? 0 : shift + 0.01f;  // every gem falling, as in a refill
    // Follows the constructor's order: gem 17 belongs to column 17 / 8 = 2, row 17 % 8 = 1.
    for (size_t i = 0; i < board.gems.size(); ++i)
      board.gems[i]->SetPosition({float(i / kHeight), float(i % kHeight) + shift, -1});
    board.physics.Step(kStep);
  }
}
BENCHMARK(BM_StepBoardAllMoved);

void BM_PointQueryCellCentre(benchmark::State& state) {
  Board board(Resting());
  for (auto _ : state) benchmark::DoNotOptimize(board.physics.PointQuery({4, 3}));
}
BENCHMARK(BM_PointQueryCellCentre);

void BM_PointQueryEveryCellAfterStep(benchmark::State& state) {
  RigidBody2D flying;
  flying.gravityScale = 0;
  flying.velocity = {4, 0};
  Board board(flying);
  for (auto _ : state) {
    board.physics.Step(kStep);
    if (board.bird->Position().x > kWidth + 1) board.bird->SetPosition({-2, 4, -5});
    for (ObjectRef gem : board.gems) {
      const Vec3 centre = gem->Position();
      benchmark::DoNotOptimize(board.physics.PointQuery({centre.x, centre.y}));
    }
  }
  // One iteration makes 9 * 8 = 72 queries, so the item rate counts queries, with the step's time
  // shared among them.
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_PointQueryEveryCellAfterStep);

}  // namespace
}  // namespace gemtide
