#include "platform/audio.h"

#include "platform/components.h"

namespace gemtide {

void AudioModel::Record(Event event) {
  for (auto& listener : listeners_) listener(event);
  frameEvents_.push_back(std::move(event));
}

void AudioModel::BeginFrame(uint64_t frame) {
  frame_ = frame;
  frameEvents_.clear();
}

void AudioModel::AddListener(std::function<void(const Event&)> listener) {
  listeners_.push_back(std::move(listener));
}

void AudioSource::PlayOneShot(const Sound& sound) {
  if (!model_ || sound.empty()) return;
  model_->Record(
      {model_->frame(), AudioModel::EventKind::OneShot, sound.name, owner_, false, volume});
}

void AudioSource::Play() {
  state_ = AudioModel::State::Playing;
  if (model_)
    model_->Record({model_->frame(), AudioModel::EventKind::Play, clip, owner_, loop, volume});
}

void AudioSource::Pause() {
  if (state_ != AudioModel::State::Playing) return;
  state_ = AudioModel::State::Paused;
  if (model_)
    model_->Record({model_->frame(), AudioModel::EventKind::Pause, clip, owner_, loop, volume});
}

void AudioSource::Stop() {
  state_ = AudioModel::State::Stopped;
  if (model_)
    model_->Record({model_->frame(), AudioModel::EventKind::Stop, clip, owner_, loop, volume});
}

}  // namespace gemtide
