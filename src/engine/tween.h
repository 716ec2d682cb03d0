#pragma once
// Tweens: move, rotate or scale an object over a duration, on game or real time, once or as a
// yo-yo loop, with an optional completion call. Tweens carry an id so that a group can be
// restarted or stopped by name.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "engine/ref.h"
#include "engine/time.h"
#include "engine/world.h"

namespace valkor {

class SceneObject;

struct Tween {
  enum class Kind : uint8_t { Move, Scale, Rotate };
  std::string id;
  Ref<SceneObject> target;
  Kind kind = Kind::Move;
  vec3 from{}, to{};  // local position, local scale, or local euler angles
  double duration = 1;
  Clock clock = Clock::Game;
  bool yoyo = false;  // back and forth for ever
  std::function<void()> onComplete;
  double elapsed = 0;
  bool done = false;
};

class TweenSystem final : public WorldSystem {
 public:
  explicit TweenSystem(World& w) : world_(w) {}

  void add(Tween t);
  // Starts every tween with this id from its beginning again.
  void restart(std::string_view id);
  void stop(std::string_view id);
  size_t count(std::string_view id) const;
  // How often restart() was asked for an id (also when no tween carries it yet).
  int restarts(std::string_view id) const;

  void onTweens() override;

 private:
  World& world_;
  std::vector<Tween> tweens_;
  std::vector<std::pair<std::string, int>> restartCounts_;
};

// The world's tween system, created on first use.
TweenSystem& tweens(World& w);

}  // namespace valkor
