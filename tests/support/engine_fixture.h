// A headless engine for tests: in-memory store, quiet log, scenes built from descriptions.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "support/stub_ads.h"

namespace gemtide::testing {

// A registry of the one behaviour class a test needs, under `name`.
template <class T>
BehaviourRegistry RegistryOf(const std::string& name) {
  BehaviourRegistry registry;
  registry.Add<T>(name);
  return registry;
}

// Records what happened, in order, so tests can check the frame order.
struct Journal {
  std::vector<std::string> lines;
  void Add(std::string line) { lines.push_back(std::move(line)); }
  void Clear() { lines.clear(); }
};

class EngineFixture : public ::testing::Test {
 protected:
  explicit EngineFixture(BehaviourRegistry registry = {})
      : store_(Store::InMemory()),
        engine_(std::make_unique<Engine>(ConfigWith(ads_), std::move(registry), *store_, log_)) {
    log_.SetQuiet(true);
  }

  Engine& engine() { return *engine_; }
  void Step(int frames = 1, Input input = {}) {
    for (int i = 0; i < frames; ++i) engine_->Step(input);
  }

  Log log_;
  StubAds ads_;
  std::unique_ptr<Store> store_;
  std::unique_ptr<Engine> engine_;
};

// A template of one plain object carrying behaviour T with default field values.
template <class T>
TemplateRef TemplateWith(const BehaviourRegistry& registry, std::string name) {
  auto t = std::make_shared<Template>();
  t->name = name;
  t->root.name = std::move(name);
  const BehaviourRegistry::Entry* entry = registry.EntryOf(T{});
  t->root.behaviours.push_back({entry, std::make_shared<T>(), {}});
  return t;
}

}  // namespace gemtide::testing
