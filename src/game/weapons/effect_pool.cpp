#include "game/weapons/effect_pool.h"

#include <algorithm>

namespace valkor {

namespace {
// Runs the pool's expiry once a frame, in the phase after the frame's components and routines.
class EffectPoolClock final : public WorldSystem {
 public:
  explicit EffectPoolClock(World& w) : world_(w) {}
  void onTweens() override { EffectPool::of(world_).expire(world_); }

 private:
  World& world_;
};
}  // namespace

EffectPool& EffectPool::of(World& w) {
  EffectPool& pool = w.state<EffectPool>();
  if (!pool.clocked_) {
    pool.clocked_ = true;
    w.addSystem<EffectPoolClock>(w);
  }
  return pool;
}

SceneObject* EffectPool::spawn(World& w, const SceneObject& proto, vec3 position, quat rotation, SceneObject* parent,
                               double seconds) {
  // Effects whose time is up this frame serve before a new one is made.
  expire(w);
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.proto == &proto; });
  if (it == entries_.end()) it = entries_.insert(entries_.end(), Entry{&proto, {}, 0});
  size_t entry = static_cast<size_t>(it - entries_.begin());
  SceneObject* o = nullptr;
  // Instances destroyed meanwhile (with a scene, or with their parent while they burned) are
  // skipped and forgotten.
  while (!o && !it->free.empty()) {
    Ref<SceneObject> r = it->free.back();
    it->free.pop_back();
    if (r && !r->activeSelf()) o = r.get();
  }
  if (o) {
    if (o->parent() != parent) o->setParent(parent, false);
    o->transform.setPosition(position);
    o->transform.setRotation(rotation);
    o->setActive(true);
  } else {
    o = w.instantiate(proto, position, rotation, parent);
    ++created_;
    // Room to take every instance back, and to keep them all burning, so that an effect going
    // out or coming back in a later frame allocates nothing.
    if (it->free.capacity() < ++it->made) it->free.reserve(2 * it->made);
    if (live_.capacity() < created_) live_.reserve(2 * created_);
  }
  auto* life = o->getComponent<PooledEffect>();
  if (!life) life = o->addComponent<PooledEffect>();
  life->until = w.time().time + std::max(seconds, 0.0);
  life->entry = entry;
  live_.push_back(Live{life->until, order_++, entry, Ref<SceneObject>(o)});
  std::push_heap(live_.begin(), live_.end(), later);
  return o;
}

void EffectPool::expire(World& w) {
  const double now = w.time().time;
  while (!live_.empty() && live_.front().until <= now) {
    std::pop_heap(live_.begin(), live_.end(), later);
    Live done = std::move(live_.back());
    live_.pop_back();
    SceneObject* o = done.object.get();
    if (!o || done.entry >= entries_.size()) continue;
    if (o->activeSelf()) o->setActive(false);
    // Waiting at the root: a weapon model destroyed later (a re-equip) does not take it along.
    if (o->parent()) o->setParent(nullptr, false);
    entries_[done.entry].free.push_back(std::move(done.object));
  }
}

}  // namespace valkor
