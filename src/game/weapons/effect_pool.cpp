#include "game/weapons/effect_pool.h"

#include <algorithm>

namespace valkor {

SceneObject* EffectPool::spawn(World& w, const SceneObject& proto, vec3 position, quat rotation, SceneObject* parent,
                               double seconds) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.proto == &proto; });
  if (it == entries_.end()) it = entries_.insert(entries_.end(), Entry{&proto, {}});
  size_t entry = static_cast<size_t>(it - entries_.begin());
  SceneObject* o = nullptr;
  // Instances that went with their parent (a dropped weapon's flash) are skipped and forgotten.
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
  }
  auto* life = o->getComponent<PooledEffect>();
  if (!life) life = o->addComponent<PooledEffect>();
  life->until = w.time().time + std::max(seconds, 0.0);
  life->entry = entry;
  return o;
}

void EffectPool::release(size_t entry, SceneObject& o) {
  if (entry < entries_.size()) entries_[entry].free.emplace_back(&o);
}

void PooledEffect::onFrame() {
  if (world().time().time < until) return;
  object().setActive(false);
  EffectPool::of(world()).release(entry, object());
}

}  // namespace valkor
