/*
 * Derives world poses from local ones, and keeps the object tree, active state and message
 * dispatch consistent. No world value is cached: each query walks the parent links, so a moved
 * ancestor shows at once and deep trees cost more. Changes of active state outside templates are
 * reported to the World inside a WorldScope, after the flag or parent link has been updated.
 */
#include "engine/scene_object.h"

#include "engine/world.h"

namespace valkor {

// ---- Transform ----

Transform* Transform::parent() const {
  SceneObject* p = owner_.parent();
  return p ? &p->transform : nullptr;
}

vec3 Transform::position() const {
  const Transform* p = parent();
  return p ? p->transformPoint(localPosition) : localPosition;
}

void Transform::setPosition(vec3 pos) {
  const Transform* p = parent();
  localPosition = p ? p->inverseTransformPoint(pos) : pos;
}

quat Transform::rotation() const {
  const Transform* p = parent();
  return p ? (p->rotation() * localRotation).normalized() : localRotation;
}

void Transform::setRotation(quat q) {
  const Transform* p = parent();
  localRotation = p ? (p->rotation().inverse() * q).normalized() : q.normalized();
}

// Scales multiply axis by axis and rotations are ignored, so the result is only approximate for a
// rotated child under a non-uniformly scaled parent.
vec3 Transform::lossyScale() const {
  const Transform* p = parent();
  return p ? scale(p->lossyScale(), localScale) : localScale;
}

void Transform::worldPose(vec3& pos, quat& rot, vec3& scl) const {
  constexpr int kDeepest = 32;
  const Transform* chain[kDeepest];  // this transform's ancestors, nearest first
  int depth = 0;
  for (const Transform* a = parent(); a; a = a->parent()) {
    // Exactly 32 ancestors still fit in the array; a 33rd one leads here.
    if (depth == kDeepest) {  // deeper than any scene here: the plain walks
      pos = position();
      rot = rotation();
      scl = lossyScale();
      return;
    }
    chain[depth++] = a;
  }
  // The point bottom-up, as transformPoint applies each level; rotation and scale top-down, as
  // rotation() and lossyScale() compose them, so that every float comes out the same.
  pos = localPosition;
  // Without rotation, a parent at x = 10 with scale 2 and a localPosition.x of 3 give 10 + 2 * 3 =
  // 16.
  for (int i = 0; i < depth; ++i) pos = chain[i]->localPosition + chain[i]->localRotation * scale(chain[i]->localScale, pos);
  if (depth == 0) {
    rot = localRotation;
    scl = localScale;
    return;
  }
  rot = chain[depth - 1]->localRotation;
  scl = chain[depth - 1]->localScale;
  for (int i = depth - 2; i >= 0; --i) {
    rot = (rot * chain[i]->localRotation).normalized();
    scl = scale(scl, chain[i]->localScale);
  }
  rot = (rot * localRotation).normalized();
  scl = scale(scl, localScale);
}

void Transform::lookAt(vec3 target, vec3 worldUp) {
  vec3 d = target - position();
  // Targets closer than about 1e-6 units give no usable direction, so the rotation is left as it
  // was.
  if (d.sqrMagnitude() < 1e-12f) return;
  setRotation(quat::lookRotation(d, worldUp));
}

vec3 Transform::transformPoint(vec3 local) const {
  vec3 p = localPosition + localRotation * scale(localScale, local);
  const Transform* par = parent();
  return par ? par->transformPoint(p) : p;
}

// Undoes transformPoint from the root down: the ancestors' transforms come off first, then this
// one's translation, rotation and scale.
vec3 Transform::inverseTransformPoint(vec3 world) const {
  const Transform* par = parent();
  vec3 inParent = par ? par->inverseTransformPoint(world) : world;
  vec3 v = localRotation.inverse() * (inParent - localPosition);
  // An axis scaled to 0 has lost its local value, so it maps back to 0 instead of dividing by
  // zero.
  auto safeDiv = [](float a, float b) { return b == 0.f ? 0.f : a / b; };
  return {safeDiv(v.x, localScale.x), safeDiv(v.y, localScale.y), safeDiv(v.z, localScale.z)};
}

// At each level the first child with a matching name is taken, with no backtracking to a later
// namesake. For "a/b" the loop finds a, then b beneath it; a trailing slash is ignored, and an
// empty path gives null.
Transform* Transform::find(std::string_view path) const {
  const SceneObject* cur = &owner_;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const SceneObject* next = nullptr;
    for (auto* c : cur->children())
      if (c->name == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    cur = next;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return cur == &owner_ ? nullptr : &const_cast<SceneObject*>(cur)->transform;
}

size_t Transform::childCount() const { return owner_.children().size(); }

Transform* Transform::child(size_t i) const {
  auto& ch = owner_.children();
  return i < ch.size() ? &ch[i]->transform : nullptr;
}

// ---- SceneObject ----

SceneObject::~SceneObject() = default;

bool SceneObject::activeInHierarchy() const {
  for (const SceneObject* o = this; o; o = o->parent_)
    if (!o->active_) return false;
  return true;
}

// Only the root's flag counts; one set on a child has no effect while it has a parent.
bool SceneObject::persistent() const {
  const SceneObject* o = this;
  while (o->parent_) o = o->parent_;
  return o->persistent_;
}

SceneObject* SceneObject::root() {
  SceneObject* o = this;
  while (o->parent_) o = o->parent_;
  return o;
}

void SceneObject::setActive(bool on) {
  if (active_ == on) return;
  // Read before the flag flips, because the World is passed the earlier effective state. It is
  // called even when an inactive ancestor keeps that state unchanged.
  bool was = activeInHierarchy();
  active_ = on;
  if (template_) return;
  WorldScope scope(*world_);
  world_->onActiveChanged(*this, was);
}

void SceneObject::setParent(SceneObject* p, bool worldPositionStays) {
  if (p == parent_ || p == this) return;
  for (SceneObject* a = p; a; a = a->parent_)
    if (a == this) return;  // would make a cycle
  // World values depend on parent_, so they must be read before the links change.
  vec3 pos = transform.position();
  quat rot = transform.rotation();
  vec3 sc = transform.lossyScale();
  bool wasActive = activeInHierarchy();
  if (parent_) std::erase(parent_->children_, this);
  parent_ = p;
  if (p) p->children_.push_back(this);
  if (worldPositionStays) {
    transform.setPosition(pos);
    transform.setRotation(rot);
    vec3 ps = p ? p->transform.lossyScale() : vec3::one();
    // A world scale of 6 under a parent scale of 2 becomes a local 3. Under a parent scale of 0 no
    // local value can restore it, so the world value is stored as it is.
    auto div = [](float a, float b) { return b == 0.f ? a : a / b; };
    transform.localScale = {div(sc.x, ps.x), div(sc.y, ps.y), div(sc.z, ps.z)};
  }
  if (!template_ && wasActive != activeInHierarchy()) {
    WorldScope scope(*world_);
    world_->onActiveChanged(*this, wasActive);
  }
}

void SceneObject::attach(std::unique_ptr<Component> c) {
  WorldScope scope(*world_);
  world_->attach(*this, std::move(c), {});
}

int SceneObject::sendMessage(std::string_view name, const MessageArg& arg) const {
  int handled = 0;
  // Handlers may add components; walk by index over the components present at the start.
  size_t n = components_.size();
  // The second bound covers a handler that shortens the list.
  for (size_t i = 0; i < n && i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (c->dead_) continue;
    const OpsTable* t = c->opsTable();
    if (!t) continue;
    const OpEntry* e = t->find(name);
    if (!e) continue;
    if (e->invoke(c, arg))
      ++handled;
    else
      world_->log().error(std::string("message ") + std::string(name) +
                          ": argument does not fit the handler of " + c->typeName());
  }
  return handled;
}

int SceneObject::broadcastMessage(std::string_view name, const MessageArg& arg) const {
  int handled = sendMessage(name, arg);
  // Copied after this object's own handlers have run, so children they add are included, while
  // reparenting during the loop cannot disturb the iteration.
  auto kids = children_;
  for (auto* ch : kids) handled += ch->broadcastMessage(name, arg);
  return handled;
}

}  // namespace valkor
