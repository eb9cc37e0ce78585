/*
 * Turns calls on a source into events stamped with the model's current frame. Record posts those
 * that are heard and appends every one to the frame's list, which BeginFrame empties.
 */
#include "platform/audio.h"

#include "platform/components.h"
#include "platform/events.h"

namespace gemtide {

void AudioModel::Record(Event event) {
  // Every one-shot and every play is a sound heard, repeats included.
  if (events && (event.kind == EventKind::OneShot || event.kind == EventKind::Play))
    events->Post(SoundPlayed{event.clip, event.source, event.kind == EventKind::OneShot, event.loop,
                             event.volume});
  // Moves the event away, so the post above has to come first.
  frameEvents_.push_back(std::move(event));
}

void AudioModel::BeginFrame(uint64_t frame) {
  frame_ = frame;
  frameEvents_.clear();
}

// Leaves state_ alone: a one-shot neither starts nor interrupts the source's own clip.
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

// Pausing counts only while playing, whereas Play and Stop record an event on every call.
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
