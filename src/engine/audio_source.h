#pragma once
// An audio source as data: nothing is played, every call is recorded with the volume it would
// play at (its own volume times the world's master volume, see audio.h) and the game time.
//
// A source plays only while it is enabled on an active object; calls on any other source are
// dropped. play() keeps the source playing until stop(), until another play(), or, for a clip
// whose length the world's clip table knows, until that length has passed (unless it loops).
// One-shots overlap whatever plays and do not change isPlaying().

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/recent_log.h"

namespace valkor {

// Clip lengths of one world, for sources that need to know when a clip ends.
struct AudioClips {
  struct Clip {
    std::string name;
    double seconds;
  };
  std::vector<Clip> clips;
  // Non-finite or negative lengths are ignored.
  void setLength(std::string_view name, double seconds);
  // Zero when unknown.
  double length(std::string_view name) const;
};
AudioClips& audioClips(World& w);

struct AudioCall {
  enum class Kind : uint8_t { Play, OneShot, Stop };
  Kind kind = Kind::Play;
  std::string_view clip;  // interned
  float volume = 0;  // as asked: the source's volume, times the one-shot's scale
  float heard = 0;   // volume times the master volume at the time of the call
  double time = 0;   // game time
};

class AudioSource : public Component {
  VALKOR_COMPONENT(AudioSource, Component)

 public:
  std::string clip;
  float volume = 1;  // clamped to [0, 1] when played
  bool loop = false;
  size_t logCapacity = 64;

  AudioSource() = default;
  // A copy has the same clip and settings, is not playing and has an empty log.
  AudioSource(const AudioSource& o)
      : Component(o), clip(o.clip), volume(o.volume), loop(o.loop), logCapacity(o.logCapacity) {}

  void play();
  void playOneShot(std::string_view clip, float volumeScale = 1);
  void stop();
  bool isPlaying() const;

  // The newest calls, oldest first (allocates; for tests and tools).
  std::vector<AudioCall> callLog() const;
  const AudioCall* lastCall() const;
  void clearLog();

  void onCreate() override { log_.reserve(logCapacity); }  // logging allocates nothing
  void onDisable() override;

 private:
  void record(AudioCall::Kind kind, std::string_view clip, float volume);

  bool playing_ = false;
  double playStart_ = 0;
  double playLength_ = 0;  // 0: until stopped
  bool playLoops_ = false;
  RecentLog<AudioCall> log_;
};

}  // namespace valkor
