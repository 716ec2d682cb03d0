#include "game/weapons/effect_pool.h"

#include <algorithm>

namespace valkor {

SceneObject* EffectPool::spawn(World& w, const SceneObject& proto, vec3 position, quat rotation, SceneObject* parent,
                               double seconds) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.proto == &proto; });
  if (it == entries_.end()) it = entries_.insert(entries_.end(), Entry{&proto, {}});
  std::erase_if(it->objects, [](const Ref<SceneObject>& o) { return !o; });
  SceneObject* o = nullptr;
  for (const Ref<SceneObject>& r : it->objects)
    if (!r->activeSelf()) {
      o = r.get();
      break;
    }
  if (o) {
    if (o->parent() != parent) o->setParent(parent, false);
    o->transform.setPosition(position);
    o->transform.setRotation(rotation);
    o->setActive(true);
  } else {
    o = w.instantiate(proto, position, rotation, parent);
    it->objects.emplace_back(o);
    ++created_;
  }
  auto* life = o->getComponent<PooledEffect>();
  if (!life) life = o->addComponent<PooledEffect>();
  life->until = w.time().time + std::max(seconds, 0.0);
  return o;
}

void PooledEffect::onFrame() {
  if (world().time().time >= until) object().setActive(false);
}

}  // namespace valkor
