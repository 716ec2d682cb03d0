/*
 * Turns sound calls into log entries and works out from game time whether a source is still
 * playing. play() fixes the start, length and looping, isPlaying() compares them with the clock,
 * and record() adds the volume heard under the master volume. Clip lengths come from a table in
 * the world's state.
 */
#include "engine/audio_source.h"

#include <algorithm>
#include <cmath>

#include "engine/audio.h"
#include "engine/scene_object.h"
#include "engine/world.h"

namespace valkor {

namespace {
// NaN would pass through clamp, so non-finite values become 0, that is silence.
float unit(float v) { return std::isfinite(v) ? std::clamp(v, 0.f, 1.f) : 0.f; }
}  // namespace

void AudioClips::setLength(std::string_view name, double seconds) {
  if (!std::isfinite(seconds) || seconds < 0) return;
  for (auto& c : clips)
    if (c.name == name) {
      c.seconds = seconds;
      return;
    }
  clips.push_back({std::string(name), seconds});
}

double AudioClips::length(std::string_view name) const {
  for (auto& c : clips)
    if (c.name == name) return c.seconds;
  return 0;
}

AudioClips& audioClips(World& w) { return w.state<AudioClips>(); }

void AudioSource::record(AudioCall::Kind kind, std::string_view name, float v) {
  if (logCapacity == 0) return;
  World& w = world();
  log_.push(logCapacity, {kind, internName(name), v, v * unit(audio(w).masterVolume), w.time().time});
}

void AudioSource::play() {
  if (!isActiveAndEnabled()) return;
  World& w = world();
  playing_ = true;
  playStart_ = w.time().time;
  // Length and loop are copied here, so later changes to the table, clip or loop leave this
  // playback alone.
  playLength_ = audioClips(w).length(clip);
  playLoops_ = loop;
  record(AudioCall::Kind::Play, clip, unit(volume));
}

void AudioSource::playOneShot(std::string_view c, float volumeScale) {
  if (!isActiveAndEnabled()) return;
  // The volume is clamped before scaling and the product again: volume 2 at scale 0.5 gives 0.5,
  // volume 0.5 at scale 3 gives 1.
  record(AudioCall::Kind::OneShot, c, unit(unit(volume) * (std::isfinite(volumeScale) ? std::max(0.f, volumeScale) : 0.f)));
}

void AudioSource::stop() {
  if (!playing_) return;
  playing_ = false;
  if (handleTable() && !object().isTemplate()) record(AudioCall::Kind::Stop, clip, 0);
}

bool AudioSource::isPlaying() const {
  if (!playing_) return false;
  if (playLoops_ || playLength_ <= 0) return true;
  return world().time().time < playStart_ + playLength_;
}

void AudioSource::onDisable() { playing_ = false; }

std::vector<AudioCall> AudioSource::callLog() const { return log_.ordered(); }

const AudioCall* AudioSource::lastCall() const { return log_.newest(); }

void AudioSource::clearLog() { log_.clear(); }

}  // namespace valkor
