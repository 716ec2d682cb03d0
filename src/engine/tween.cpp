/*
 * Animates local position, scale and rotation by stepping each stored tween in onTweens() and
 * writing the blend to its target. Several tweens may share an id, and restart(), stop() and
 * count() act on all of them. A yo-yo tween stays until it is stopped or its target is gone.
 */
#include "engine/tween.h"

#include <algorithm>

#include "engine/scene_object.h"

namespace valkor {

namespace {
struct TweenState {
  TweenSystem* system = nullptr;
};

void apply(Tween& t, float f) {
  SceneObject* o = t.target.get();
  if (!o) return;
  vec3 v = lerpUnclamped(t.from, t.to, f);
  switch (t.kind) {
    case Tween::Kind::Move: o->transform.localPosition = v; break;
    case Tween::Kind::Scale: o->transform.localScale = v; break;
    case Tween::Kind::Rotate: o->transform.localRotation = quat::euler(v); break;
  }
}
}  // namespace

TweenSystem& tweens(World& w) {
  auto& s = w.state<TweenState>();
  if (!s.system) s.system = &w.addSystem<TweenSystem>(w);
  return *s.system;
}

void TweenSystem::add(Tween t) {
  t.elapsed = 0;
  t.done = false;
  tweens_.push_back(std::move(t));
}

void TweenSystem::restart(std::string_view id) {
  for (auto& t : tweens_)
    if (t.id == id) {
      t.elapsed = 0;
      t.done = false;
      // Puts the target back at its start at once instead of at the next onTweens().
      apply(t, 0);
    }
  for (auto& [name, n] : restartCounts_)
    if (name == id) {
      ++n;
      return;
    }
  restartCounts_.emplace_back(std::string(id), 1);
}

void TweenSystem::stop(std::string_view id) {
  std::erase_if(tweens_, [&](const Tween& t) { return t.id == id; });
}

size_t TweenSystem::count(std::string_view id) const {
  return static_cast<size_t>(std::count_if(tweens_.begin(), tweens_.end(), [&](const Tween& t) { return t.id == id; }));
}

int TweenSystem::restarts(std::string_view id) const {
  for (auto& [name, n] : restartCounts_)
    if (name == id) return n;
  return 0;
}

void TweenSystem::onTweens() {
  std::vector<std::function<void()>> completions;
  for (auto& t : tweens_) {
    if (t.done) continue;
    // A tween whose target is gone is dropped without its completion call.
    if (!t.target) {
      t.done = true;
      continue;
    }
    const Time& time = world_.time();
    t.elapsed += t.clock == Clock::Game ? time.deltaTime : time.unscaledDeltaTime;
    double d = t.duration > 0 ? t.duration : 1e-9;
    if (t.yoyo) {
      // With d = 2 and elapsed = 3 the phase is 1.5, so f is 0.5 on the way back.
      double phase = std::fmod(t.elapsed / d, 2.0);
      apply(t, static_cast<float>(phase <= 1 ? phase : 2 - phase));
      continue;
    }
    if (t.elapsed >= d) {
      apply(t, 1);
      t.done = true;
      if (t.onComplete) completions.push_back(t.onComplete);
    } else {
      apply(t, static_cast<float>(t.elapsed / d));
    }
  }
  std::erase_if(tweens_, [](const Tween& t) { return t.done; });
  // Completions run after the loop and the erase because they may add or stop tweens, which would
  // invalidate the iteration.
  for (auto& fn : completions) fn();
}

}  // namespace valkor
