/*
 * Keeps a table of colliders and a table of movers, answers ray and overlap queries through a
 * grid, moves bodies and character controllers, and reports contacts and triggers to components.
 * Components register on enable and hold their slot in these tables; removal swaps the last
 * element into the gap, so slots change. Adding, removing or reparenting marks the structure or
 * grid dirty, and ensureSynced() repairs both before a query, move or step. The stamps and the
 * candidate, contact and pair lists are shared scratch storage, so queries and moves must not be
 * nested or run from several threads.
 */
#include "engine/physics.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/frame_costs.h"
#include "engine/physics_geometry.h"
#include "engine/physics_grid.h"
#include "engine/scene_object.h"

namespace valkor {

namespace {

// The world's state holds this pointer, so that physics() can find the system again after the
// first call has created it.
struct PhysicsState {
  PhysicsSystem* system = nullptr;
};

// Steps of half a radius reach at most 8 radii with this many; moveShape() guards longer moves by
// rays.
constexpr int kMaxSubsteps = 16;
constexpr int kPushIterations = 4;
// Overlaps up to this depth count as touching and are not pushed out, so the passes can end
// despite rounding.
constexpr float kPushTolerance = 1e-5f;
constexpr float kGuardGap = 1e-3f;  // how far before a surface a mover's centre is stopped
// About 87 degrees from upright. It is the lowest cosine a controller accepts as walkable, and its
// negative is where a ceiling begins.
constexpr float kUprightCos = 0.05f;
constexpr int kMaxGridCellsPerAxis = 512;

float largest(float a, float b) { return std::max(std::fabs(a), std::fabs(b)); }

// The index fills the high half and the generation the low half: index 5 with generation 2 gives
// 0x0000000500000002. Two objects that share an index but not a generation thus get different pair
// keys.
uint64_t identity(const Object& o) {
  return (uint64_t(o.handle().index) << 32) | o.handle().generation;
}

template <class Fn>
void forEachComponent(SceneObject& o, Fn&& fn) {
  // Handlers may add components; walk the ones present at the start.
  const auto& list = o.components();
  size_t n = list.size();
  // The size is read again on each round because a handler may also remove components, which would
  // leave n past the end.
  for (size_t i = 0; i < n && i < list.size(); ++i) fn(*list[i]);
}

// The object's rotation moves the centre but does not tilt the capsule. With radius 0.5, height 2
// and scale (1, 2, 3), the radius becomes 1.5, half the height is 2 and halfSegment is 0.5. A
// height below twice the radius gives a halfSegment of 0, which is a sphere.
ColliderShape uprightCapsule(const Transform& t, vec3 center, float radius, float height) {
  vec3 sc = t.lossyScale();
  ColliderShape s;
  s.kind = ColliderShape::Kind::Capsule;
  s.center = t.transformPoint(center);
  s.radius = radius * largest(sc.x, sc.z);
  s.halfSegment = std::max(0.f, 0.5f * height * std::fabs(sc.y) - s.radius);
  geom::validate(s);
  return s;
}

}  // namespace

PhysicsSystem& physics(World& w) {
  auto& s = w.state<PhysicsState>();
  if (!s.system) s.system = &w.addSystem<PhysicsSystem>(w);
  return *s.system;
}

// ---- colliders ----

void Collider::onEnable() { physics(world()).addCollider(this); }

void Collider::onDisable() {
  // A slot of -1 means not registered, or that the system has been destroyed and has reset it;
  // physics() is then not called.
  if (slot_ >= 0) physics(world()).removeCollider(this);
}

Rigidbody* Collider::attachedRigidbody() const {
  // The search starts at the collider's own object and goes up through the parents, so the nearest
  // registered body wins. Bodies without a slot are passed over.
  for (SceneObject* o = &object(); o; o = o->parent())
    for (auto& c : o->components())
      if (auto* b = c->as<Rigidbody>(); b && b->slot_ >= 0) return b;
  return nullptr;
}

ColliderShape SphereCollider::computeShape() const {
  const Transform& t = transform();
  vec3 sc = t.lossyScale();
  ColliderShape s;
  s.kind = ColliderShape::Kind::Sphere;
  s.center = t.transformPoint(center);
  // A sphere stays a sphere under uneven scale: the largest axis, taken without its sign, sets the
  // radius.
  s.radius = radius * std::max(largest(sc.x, sc.y), std::fabs(sc.z));
  geom::validate(s);
  return s;
}

ColliderShape CapsuleCollider::computeShape() const {
  return uprightCapsule(transform(), center, radius, height);
}

ColliderShape BoxCollider::computeShape() const {
  const Transform& t = transform();
  vec3 sc = t.lossyScale();
  ColliderShape s;
  s.kind = ColliderShape::Kind::Box;
  s.center = t.transformPoint(center);
  vec3 e = scale(size, sc) * 0.5f;
  // A negative scale or size would give negative extents, which no longer describe a box, so the
  // signs are dropped.
  s.halfExtents = {std::fabs(e.x), std::fabs(e.y), std::fabs(e.z)};
  s.rotation = t.rotation().normalized();  // a rotation set by hand need not be unit length
  // The vector part alone decides: when x, y and z are near 0 there is no rotation, whether w is 1
  // or -1.
  s.rotated = std::fabs(s.rotation.x) > 1e-7f || std::fabs(s.rotation.y) > 1e-7f ||
              std::fabs(s.rotation.z) > 1e-7f;
  geom::validate(s);
  return s;
}

ColliderShape GroundCollider::computeShape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Ground;
  s.center = transform().transformPoint(center);
  geom::validate(s);
  return s;
}

// ---- rigid bodies ----

void Rigidbody::addForce(vec3 force, ForceMode mode) {
  if (!geom::finite(force)) return;
  // A mass that is zero, negative or not finite counts as 1, so the divisions below stay defined.
  float m = std::isfinite(mass) && mass > 0 ? mass : 1.f;
  // The first two modes gather until the next step, which multiplies them by its time; the last
  // two change the velocity at once. With mass 2, a Force of 10 adds an acceleration of 5, while
  // an Impulse of 10 adds 5 to the velocity here.
  switch (mode) {
    case ForceMode::Force: pendingAcceleration_ += force / m; break;
    case ForceMode::Acceleration: pendingAcceleration_ += force; break;
    case ForceMode::Impulse: velocity += force / m; break;
    case ForceMode::VelocityChange: velocity += force; break;
  }
}

// The strength comes from the distance to the true position, the direction from a point lowered by
// upwardsModifier, so the modifier tips the push upwards without changing its falloff. With radius
// 4 and a distance of 1 the factor is 0.75. A radius that is not finite or not positive means no
// limit and no falloff.
void Rigidbody::addExplosionForce(float force, vec3 position, float radius, float upwardsModifier, ForceMode mode) {
  if (!std::isfinite(force) || !geom::finite(position) || !std::isfinite(upwardsModifier)) return;
  vec3 at = transform().position();
  float d = (at - position).magnitude();
  float falloff = 1;
  if (std::isfinite(radius) && radius > 0) {
    if (d > radius) return;
    falloff = 1 - d / radius;
  }
  vec3 from = position - vec3{0, upwardsModifier, 0};
  vec3 dir = at - from;
  float len = dir.magnitude();
  // A body at the lowered point has no direction of its own and is pushed straight up instead of
  // being divided by zero.
  dir = len > 1e-6f ? dir / len : vec3{0, 1, 0};
  addForce(dir * (force * falloff), mode);
}

void Rigidbody::onEnable() { physics(world()).addMover(this, nullptr); }

void Rigidbody::onDisable() {
  if (slot_ >= 0) physics(world()).removeMover(slot_);
  touching_ = false;
}

// ---- character controllers ----

ColliderShape CharacterController::computeShape() const {
  return uprightCapsule(transform(), center, radius, height);
}

// A controller is registered twice: as a collider, so that queries can find it, and as a mover, so
// that triggers are tested for it. slot_ and moverSlot_ index different tables.
void CharacterController::onEnable() {
  Collider::onEnable();
  physics(world()).addMover(nullptr, this);
}

void CharacterController::onDisable() {
  if (moverSlot_ >= 0) physics(world()).removeMover(moverSlot_);
  Collider::onDisable();
}

CollisionFlags CharacterController::move(vec3 displacement) {
  return physics(world()).moveController(*this, displacement);
}

bool CharacterController::simpleMove(vec3 v) {
  PhysicsSystem& p = physics(world());
  float dt = static_cast<float>(world().time().deltaTime);
  if (!geom::finite(v)) v = {};
  // grounded_ comes from the previous move. The fall starts again from 0 but gravity is still
  // added: with gravity.y at -10 and a dt of 0.02 the controller is pressed down by 0.004, which
  // lets move() find the ground again. The y of v is ignored.
  if (grounded_) fallSpeed_ = 0;
  fallSpeed_ = std::clamp(fallSpeed_ + p.gravity.y * dt, -100.f, 100.f);
  // std::clamp lets a NaN through because its comparisons fail, so this test has to come after it.
  if (!std::isfinite(fallSpeed_)) fallSpeed_ = 0;
  move({v.x * dt, fallSpeed_ * dt, v.z * dt});
  return grounded_;
}

// ---- the system ----

PhysicsSystem::PhysicsSystem(World& w) : world_(w), grid_(std::make_unique<ColliderGrid>()) {}

PhysicsSystem::~PhysicsSystem() {
  // Components that outlive the system (none in a world's normal teardown) must not point at it.
  for (auto& e : entries_) e.collider->slot_ = -1;
  for (auto& m : movers_) {
    if (m.body) m.body->slot_ = -1;
    if (m.controller) m.controller->moverSlot_ = -1;
  }
}

void PhysicsSystem::addCollider(Collider* c) {
  if (c->slot_ >= 0) return;
  // The slot is the entry's index. The rest of the entry is filled by the next synchronisation,
  // which the two flags below request.
  c->slot_ = static_cast<int>(entries_.size());
  entries_.push_back({});
  entries_.back().collider = c;
  entries_.back().object = &c->object();
  entries_.back().parent = c->object().parent();
  entries_.back().mover = -1;
  structureDirty_ = true;
  gridDirty_ = true;
}

void PhysicsSystem::removeCollider(Collider* c) {
  int i = c->slot_;
  if (i < 0 || i >= static_cast<int>(entries_.size()) || entries_[size_t(i)].collider != c) return;
  // The count follows the flag copied into the entry, not the collider's isTrigger, which may have
  // changed since the last refresh.
  if (entries_[size_t(i)].trigger) --triggerCount_;
  entries_[size_t(i)] = entries_.back();
  // When c is itself the last entry this writes its own slot back, so c->slot_ must be set to -1
  // afterwards, not before.
  entries_[size_t(i)].collider->slot_ = i;
  entries_.pop_back();
  c->slot_ = -1;
  // Slots moved: the grid and the owners' slot lists wait for the next synchronisation.
  structureDirty_ = true;
  gridDirty_ = true;
}

void PhysicsSystem::addMover(Rigidbody* b, CharacterController* c) {
  int slot = static_cast<int>(movers_.size());
  if (b) {
    if (b->slot_ >= 0) return;
    b->slot_ = slot;
  }
  if (c) {
    if (c->moverSlot_ >= 0) return;
    c->moverSlot_ = slot;
  }
  movers_.push_back({b, c});
  structureDirty_ = true;
}

void PhysicsSystem::removeMover(int slot) {
  if (slot < 0 || slot >= static_cast<int>(movers_.size())) return;
  Mover gone = movers_[size_t(slot)];
  movers_[size_t(slot)] = movers_.back();
  movers_.pop_back();
  // This is false when the removed mover was the last one and nothing took its place. The removed
  // mover's own slot is cleared further down in both cases.
  if (slot < static_cast<int>(movers_.size())) {
    Mover& moved = movers_[size_t(slot)];
    if (moved.body) moved.body->slot_ = slot;
    if (moved.controller) moved.controller->moverSlot_ = slot;
  }
  if (gone.body) gone.body->slot_ = -1;
  if (gone.controller) gone.controller->moverSlot_ = -1;
  structureDirty_ = true;
}

// Brings an entry up to date with its object and recomputes the shape only if the pose, scale,
// sizeKey() or centre changed, or if force is set. Layer, parent and trigger flag do not affect
// the shape, so they are handled before the early return. A new parent merely marks the structure
// dirty; the caller has to rebuild it.
void PhysicsSystem::refreshEntry(size_t i, bool force) {
  Entry& e = entries_[i];
  vec3 position, scale, size = e.collider->sizeKey();
  quat rotation;
  e.object->transform.worldPose(position, rotation, scale);
  e.layerBit = layerBit(e.object->layer);
  if (e.object->parent() != e.parent) {
    e.parent = e.object->parent();
    structureDirty_ = true;
  }
  if (e.trigger != e.collider->isTrigger) {
    e.trigger = e.collider->isTrigger;
    // Kept in step with the entries' flags, so evaluateTriggers() can skip its work when no
    // trigger exists.
    triggerCount_ += e.trigger ? 1 : -1;
  }
  if (!force && e.known && position == e.position && rotation == e.rotation && scale == e.scale &&
      size == e.size && e.collider->center == e.center)
    return;
  e.known = true;
  e.position = position;
  e.rotation = rotation;
  e.scale = scale;
  e.size = size;
  e.center = e.collider->center;
  e.shape = e.collider->computeShape();
  regrid(i);
}

// A cheap update for a pure translation: the shape is shifted by delta and not computed again. The
// transform must already be at its new place, because storing that position is what makes the next
// refreshEntry() see no change.
void PhysicsSystem::translateEntry(size_t i, vec3 delta) {
  Entry& e = entries_[i];
  e.position = e.object->transform.position();
  if (e.shape.kind == ColliderShape::Kind::None) return;
  e.shape.center += delta;
  geom::validate(e.shape);
  regrid(i);
}

// Moves an entry between cells, and does so only if its range of cells changed. While the grid is
// dirty there is nothing to maintain, since rebuildGrid() inserts everything anew. With 80 entries
// the limit for the wide list is 16 + 10 = 26, and going past it asks for a new layout.
void PhysicsSystem::regrid(size_t i) {
  if (gridDirty_) return;
  Entry& e = entries_[i];
  GridRange r = e.shape.kind == ColliderShape::Kind::None ? GridRange{} : grid_->rangeOf(e.shape.bounds);
  if (r == e.cells) return;
  // The old range must still be in e.cells here, as it tells the grid which cells to take the
  // entry out of.
  grid_->remove(int(i), e.cells);
  grid_->insert(int(i), r);
  e.cells = r;
  // Colliders that wandered out of the grid's region are seen by every query; past a few, the
  // grid is laid out again around everything.
  if (grid_->wide().size() > 16 + entries_.size() / 8) gridDirty_ = true;
}

void PhysicsSystem::refreshOwned(const std::vector<int>& slots) {
  for (int i : slots) refreshEntry(size_t(i));
}

void PhysicsSystem::rebuildGrid() {
  // The region starts inside out, so the first finite collider sets both ends; if there is none it
  // stays so and gets no margin. Height is left at 0 because the region is laid out over x and z.
  Bounds region{{kInfinity, 0, kInfinity}, {-kInfinity, 0, -kInfinity}};
  for (const Entry& e : entries_) {
    const Bounds& b = e.shape.bounds;
    // One infinite bound would stretch the region without limit, so such colliders have no say in
    // its size but are still inserted below.
    if (e.shape.kind == ColliderShape::Kind::None || !geom::finite(b.min) || !geom::finite(b.max)) continue;
    region.min = {std::min(region.min.x, b.min.x), 0, std::min(region.min.z, b.min.z)};
    region.max = {std::max(region.max.x, b.max.x), 0, std::max(region.max.z, b.max.z)};
  }
  float cell = std::isfinite(gridCellSize) && gridCellSize > 0.1f ? gridCellSize : 8.f;
  if (region.min.x <= region.max.x) {
    // Two spare cells on each side give colliders room to move outwards before they leave the
    // region.
    region.min -= vec3{2 * cell, 0, 2 * cell};
    region.max += vec3{2 * cell, 0, 2 * cell};
  }
  grid_->configure(region, cell, kMaxGridCellsPerAxis);
  for (size_t i = 0; i < entries_.size(); ++i) {
    Entry& e = entries_[i];
    e.cells = e.shape.kind == ColliderShape::Kind::None ? GridRange{} : grid_->rangeOf(e.shape.bounds);
    grid_->insert(int(i), e.cells);
  }
  // Stamps are indexed by slot, so they must match the new number of entries; 0 stands for not
  // visited.
  stamps_.assign(entries_.size(), 0);
  stamp_ = 0;
  gridDirty_ = false;
  grid_->keepRoom();
  // A query's candidates are distinct colliders: with room for all, no query allocates.
  candidates_.reserve(entries_.size());
}

uint32_t PhysicsSystem::nextStamp() {
  // When the counter wraps, old marks could equal new stamps and hide colliders, so the marks are
  // wiped and counting restarts at 1.
  if (++stamp_ == 0) {
    std::fill(stamps_.begin(), stamps_.end(), 0u);
    stamp_ = 1;
  }
  return stamp_;
}

// Calls fn once for each collider near the area, even if it lies in several cells, by marking its
// slot with this query's stamp. The cells are coarse, so fn has to test the bounds itself. It must
// not start another query, which would overwrite the marks and could bring a collider back a
// second time.
template <class Fn>
void PhysicsSystem::forNear(const Bounds& area, Fn&& fn) {
  const uint32_t stamp = nextStamp();
  auto once = [&](int i) {
    if (stamps_[size_t(i)] == stamp) return;
    stamps_[size_t(i)] = stamp;
    fn(i);
  };
  for (int i : grid_->wide()) once(i);
  grid_->forArea(area, once);
}

// Works out which mover each collider belongs to: the nearest object at or above it that carries
// one. The movers' objects are sorted by address, so each step up the parents is a binary search.
// Entries with a mover become dynamic, and their slots are listed with the owner so that they can
// be refreshed after it moves.
void PhysicsSystem::refreshStructure() {
  structureDirty_ = false;
  moverObjects_.clear();
  for (size_t i = 0; i < movers_.size(); ++i) {
    Mover& m = movers_[i];
    if (m.body) {
      m.body->ownedSlots_.clear();
      moverObjects_.emplace_back(&m.body->object(), int(i));
    }
    if (m.controller) {
      m.controller->ownedSlots_.clear();
      moverObjects_.emplace_back(&m.controller->object(), int(i));
    }
  }
  auto less = [](const std::pair<SceneObject*, int>& a, const std::pair<SceneObject*, int>& b) {
    return std::less<SceneObject*>()(a.first, b.first) || (a.first == b.first && a.second < b.second);
  };
  std::sort(moverObjects_.begin(), moverObjects_.end(), less);
  for (size_t i = 0; i < entries_.size(); ++i) {
    Entry& e = entries_[i];
    e.dynamic = false;
    e.mover = -1;
    for (SceneObject* o = e.object; o && e.mover < 0; o = o->parent()) {
      // Mover indices start at 0, so searching for -1 lands on the object's first mover; if it has
      // two, the lower index owns the collider.
      auto it = std::lower_bound(moverObjects_.begin(), moverObjects_.end(), std::make_pair(o, -1), less);
      if (it == moverObjects_.end() || it->first != o) continue;
      e.dynamic = true;
      e.mover = it->second;
      Mover& m = movers_[size_t(it->second)];
      (m.body ? m.body->ownedSlots_ : m.controller->ownedSlots_).push_back(int(i));
    }
  }
}

// Owners are worked out before the entries are refreshed and again if that uncovers a new parent.
// The grid comes last because it needs final shapes and slots; with gridDirty_ set, the refreshes
// in between leave it alone.
void PhysicsSystem::syncTransforms() {
  if (structureDirty_) {
    refreshStructure();
    gridDirty_ = true;
  }
  for (size_t i = 0; i < entries_.size(); ++i) refreshEntry(i);
  if (structureDirty_) {  // an object got a new parent
    refreshStructure();
    gridDirty_ = true;
  }
  if (gridDirty_) rebuildGrid();
  placementsDirty_ = false;
}

// With autoSyncTransforms off, a transform moved directly shows up here only after one of the
// flags is set. With it on, each call reads all the poses again.
void PhysicsSystem::ensureSynced() {
  if (structureDirty_ || placementsDirty_ || gridDirty_ || autoSyncTransforms) syncTransforms();
}

void PhysicsSystem::onInbox() { placementsDirty_ = true; }
void PhysicsSystem::onEndOfFrame() { placementsDirty_ = true; }

// ---- queries ----

bool PhysicsSystem::selectable(const Entry& e, uint32_t layerMask, QueryTriggers triggers) const {
  return e.shape.kind != ColliderShape::Kind::None && (e.layerBit & layerMask) != 0 &&
         (!e.trigger || triggers == QueryTriggers::Collide);
}

// Checks a ray and makes its direction unit length in place, so hit distances are in world units.
// An infinite maxDistance is accepted; a NaN or negative one is not. For a direction of (1e-30, 0,
// 0) the square would underflow to 0, but dividing by the largest component first gives (1, 0, 0).
bool PhysicsSystem::validRay(vec3 origin, vec3& direction, float& maxDistance) const {
  if (!geom::finite(origin) || !geom::finite(direction) || std::isnan(maxDistance) || maxDistance < 0)
    return false;
  // Scaled by its largest component first, so that neither tiny nor huge directions lose their way.
  float m = std::max({std::fabs(direction.x), std::fabs(direction.y), std::fabs(direction.z)});
  if (!(m > 0)) return false;
  direction = direction / m;
  direction = direction / direction.magnitude();
  return true;
}

// Expects a unit direction and synchronised entries. best shrinks with each hit, so later
// colliders are rejected by their bounds as soon as they lie farther away. hit is written only
// when something is found.
bool PhysicsSystem::nearestHit(vec3 origin, vec3 dir, float maxDistance, uint32_t layerMask,
                               QueryTriggers triggers, RaycastHit& hit, const SceneObject* lookThrough) {
  bool found = false;
  float best = maxDistance;
  geom::RayHit h;
  const uint32_t stamp = nextStamp();
  auto test = [&](int i) {
    if (stamps_[size_t(i)] == stamp) return;
    stamps_[size_t(i)] = stamp;
    const Entry& e = entries_[size_t(i)];
    if (!selectable(e, layerMask, triggers) || !geom::rayBounds(e.shape.bounds, origin, dir, best)) return;
    if (lookThrough && e.object && e.object->root() == lookThrough) return;
    // Ties go to the lower slot, whatever order the cells are visited in.
    if (!geom::rayShape(e.shape, origin, dir, best, h) ||
        (found && (h.t > best || (h.t == best && e.collider->slot_ > hit.collider->slot_))))
      return;
    found = true;
    best = h.t;
    hit.point = origin + dir * h.t;
    hit.normal = h.normal;
    hit.distance = h.t;
    hit.collider = e.collider;
    hit.object = e.object;
  };
  for (int i : grid_->wide()) test(i);
  grid_->forRay(origin, dir, maxDistance, [&](ColliderGrid::CellItems items, float leave) {
    for (int i : items) test(i);
    // leave is the distance at which the ray leaves this cell. A hit no farther than that cannot
    // be beaten by later cells, so the walk ends; a hit beyond it may still lie behind something
    // nearer.
    return !(found && best <= leave);
  });
  return found;
}

bool PhysicsSystem::raycast(vec3 origin, vec3 direction, float maxDistance, uint32_t layerMask,
                            RaycastHit& hit, QueryTriggers triggers) {
  if (!validRay(origin, direction, maxDistance)) return false;
  ensureSynced();
  FrameCostScope cost(FramePart::RayCasts);
  return nearestHit(origin, direction, maxDistance, layerMask, triggers, hit);
}

bool PhysicsSystem::raycastPast(vec3 origin, vec3 direction, float maxDistance, uint32_t layerMask,
                                const SceneObject* lookThrough, RaycastHit& hit, QueryTriggers triggers) {
  if (!validRay(origin, direction, maxDistance)) return false;
  ensureSynced();
  FrameCostScope cost(FramePart::RayCasts);
  return nearestHit(origin, direction, maxDistance, layerMask, triggers, hit, lookThrough);
}

size_t PhysicsSystem::raycastAll(vec3 origin, vec3 direction, float maxDistance, uint32_t layerMask,
                                 std::vector<RaycastHit>& hits, QueryTriggers triggers) {
  // Cleared before the checks, so a refused ray does not leave the caller with old hits.
  hits.clear();
  if (!validRay(origin, direction, maxDistance)) return 0;
  ensureSynced();
  FrameCostScope cost(FramePart::RayCasts);
  geom::RayHit h;
  const uint32_t stamp = nextStamp();
  auto test = [&](int i) {
    if (stamps_[size_t(i)] == stamp) return;
    stamps_[size_t(i)] = stamp;
    const Entry& e = entries_[size_t(i)];
    if (!selectable(e, layerMask, triggers) ||
        !geom::rayBounds(e.shape.bounds, origin, direction, maxDistance) ||
        !geom::rayShape(e.shape, origin, direction, maxDistance, h))
      return;
    hits.push_back({origin + direction * h.t, h.normal, h.t, e.collider, e.object});
  };
  for (int i : grid_->wide()) test(i);
  grid_->forRay(origin, direction, maxDistance, [&](ColliderGrid::CellItems items, float) {
    for (int i : items) test(i);
    return true;
  });
  // Cells are visited in grid order and a large collider may be met early, so the hits are sorted;
  // equal distances fall back to the slot.
  std::sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
    return a.distance < b.distance || (a.distance == b.distance && a.collider->slot_ < b.collider->slot_);
  });
  return hits.size();
}

std::vector<RaycastHit> PhysicsSystem::raycastAll(vec3 origin, vec3 direction, float maxDistance,
                                                  uint32_t layerMask, QueryTriggers triggers) {
  std::vector<RaycastHit> out;
  raycastAll(origin, direction, maxDistance, layerMask, out, triggers);
  return out;
}

size_t PhysicsSystem::overlapSphere(vec3 center, float radius, uint32_t layerMask,
                                    std::vector<Collider*>& out, QueryTriggers triggers) {
  out.clear();
  if (!geom::finite(center) || !std::isfinite(radius) || radius < 0) return 0;
  ensureSynced();
  // The box around the sphere picks the cells; the contact test with a segment of no length then
  // decides exactly. A radius of 0 is allowed and tests a point.
  Bounds area{center - vec3{radius, radius, radius}, center + vec3{radius, radius, radius}};
  geom::Contact c;
  candidates_.clear();
  forNear(area, [&](int i) {
    const Entry& e = entries_[size_t(i)];
    if (selectable(e, layerMask, triggers) && e.shape.bounds.intersects(area) &&
        geom::contact(e.shape, center, center, radius, 0, c))
      candidates_.push_back(i);
  });
  std::sort(candidates_.begin(), candidates_.end());
  for (int i : candidates_) out.push_back(entries_[size_t(i)].collider);
  return out.size();
}

std::vector<Collider*> PhysicsSystem::overlapSphere(vec3 center, float radius, uint32_t layerMask,
                                                    QueryTriggers triggers) {
  std::vector<Collider*> out;
  overlapSphere(center, radius, layerMask, out, triggers);
  return out;
}

// Looks for ground among the colliders on the grid's wide list and takes the highest that is not a
// trigger. height keeps its value when there is none.
bool PhysicsSystem::groundHeight(float& height) {
  ensureSynced();
  bool found = false;
  for (int i : grid_->wide())
    if (const Entry& e = entries_[size_t(i)];
        e.shape.kind == ColliderShape::Kind::Ground && !e.trigger && (!found || e.shape.center.y > height)) {
      height = e.shape.center.y;
      found = true;
    }
  return found;
}

// ---- movement ----

void PhysicsSystem::gatherSolid(const Bounds& area, SceneObject* self) {
  candidates_.clear();
  forNear(area, [&](int i) {
    const Entry& e = entries_[size_t(i)];
    // Colliders owned by a mover are left out, so bodies and controllers do not block or push one
    // another here.
    if (!e.dynamic && !e.trigger && e.object != self && e.shape.kind != ColliderShape::Kind::None &&
        e.shape.bounds.intersects(area))
      candidates_.push_back(i);
  });
  // Slot order, so that results do not depend on how the grid is laid out.
  std::sort(candidates_.begin(), candidates_.end());
}

// Moves an upright capsule by delta in substeps, pushing it out of solid colliders after each, and
// returns the new centre. The surfaces met are left in contacts_, which callers must read before
// the next call. A halfSegment of 0 makes it a sphere, and a radius of 0 a point. The candidates
// are gathered once, for the whole path.
vec3 PhysicsSystem::moveShape(vec3 center, float halfSegment, float radius, vec3 delta,
                              const MoveParams& p) {
  contacts_.clear();
  if (!geom::finite(delta)) delta = {};
  const vec3 up{0, halfSegment, 0};
  const float reachXZ = radius + p.skin + 1e-3f;
  // The slack beyond the skin keeps surfaces that just touch the path from being missed through
  // rounding.
  const vec3 reach{reachXZ, halfSegment + reachXZ, reachXZ};
  vec3 to = center + delta;
  Bounds area{{std::min(center.x, to.x), std::min(center.y, to.y), std::min(center.z, to.z)},
              {std::max(center.x, to.x), std::max(center.y, to.y), std::max(center.z, to.z)}};
  area.min -= reach;
  area.max += reach;
  gatherSolid(area, p.self);

  auto record = [&](int entry, const geom::Contact& c, bool pushed) {
    for (auto& k : contacts_)
      if (k.entry == entry) {
        // A collider has one record for the whole move: the deepest contact gives its point and
        // normal, and pushed stays set once it was.
        if (c.depth > k.depth) {
          k.point = c.point;
          k.normal = c.normal;
          k.depth = c.depth;
        }
        k.pushed = k.pushed || pushed;
        return;
      }
    contacts_.push_back({entry, c.point, c.normal, c.depth, pushed});
  };

  float len = delta.magnitude();
  int steps = 1;
  // With radius 0.5 a move of 1 takes 4 steps of 0.25. A move of 5 would need 20, is held to 16
  // and gets steps of 0.3125, longer than half the radius, so the guard below applies.
  if (radius > 0 && len > 0)
    steps = static_cast<int>(std::clamp(std::ceil(len / (0.5f * radius)), 1.f, float(kMaxSubsteps)));
  const vec3 step = delta / float(steps);
  const float stepLen = len / float(steps);
  // A step of at most half the radius cannot carry the centre through a surface; longer ones (a
  // point, or a move longer than the substeps cover) are guarded by a ray from the centre.
  const bool guard = stepLen > 0.5f * radius;
  vec3 c = center;
  geom::RayHit h;
  geom::Contact k;
  for (int s = 0; s < steps; ++s) {
    vec3 move = step;
    if (guard && stepLen > 0) {
      vec3 dir = step / stepLen;
      float best = stepLen;
      bool blocked = false;
      // best becomes the nearest hit so far, so the loop ends with the first surface on the path
      // in whatever order the candidates come.
      for (int i : candidates_)
        if (geom::rayShape(entries_[size_t(i)].shape, c, dir, best, h)) {
          best = h.t;
          blocked = true;
        }
      // What is cut off here is not carried over; the next substep tries its own full length again
      // from the new place.
      if (blocked) move = dir * std::max(0.f, best - kGuardGap);
    }
    c += move;
    // On the last step every pass also keeps what lies within the skin; the pass that finds
    // nothing left to push out of hands those on as touched.
    const bool last = s + 1 == steps;
    const float margin = last ? p.skin : 0.f;
    for (int iter = 0;; ++iter) {
      pending_.clear();
      int deepest = -1;
      geom::Contact worst;
      for (int i : candidates_) {
        if (!geom::contact(entries_[size_t(i)].shape, c - up, c + up, radius, margin, k)) continue;
        if (last) pending_.push_back({i, k.point, k.normal, k.depth, false});
        // Pushing out of the deepest overlap alone and then testing afresh avoids adding up pushes
        // from surfaces that one push would clear together.
        if (k.depth > kPushTolerance && (deepest < 0 || k.depth > worst.depth)) {
          deepest = i;
          worst = k;
        }
      }
      // At most four pushes are made per substep. If the shape is wedged and the limit is reached,
      // the remaining overlap is recorded as it stands and the move goes on.
      if (deepest < 0 || iter == kPushIterations) {
        for (const MoveContact& m : pending_) record(m.entry, {m.normal, m.point, m.depth}, false);
        break;
      }
      // On walkable ground the shape is lifted straight up, so standing on a slope does not make
      // it slide sideways. At a depth of 0.1 and a normal.y of 0.5 the lift is 0.2; below a
      // normal.y of 0.25 it is capped at four times the depth. Other surfaces push along their
      // normal.
      if (worst.normal.y >= p.walkableCos)
        c.y += std::min(worst.depth / worst.normal.y, worst.depth * 4);
      else
        c += worst.normal * worst.depth;
      record(deepest, worst, true);
    }
  }
  return c;
}

namespace {
// The upright segment and radius a mover uses for a shape (a box as the capsule inscribed in it).
bool moverVolume(const ColliderShape& s, float& halfSegment, float& radius) {
  switch (s.kind) {
    case ColliderShape::Kind::Sphere:
      halfSegment = 0;
      radius = s.radius;
      return true;
    case ColliderShape::Kind::Capsule:
      halfSegment = s.halfSegment;
      radius = s.radius;
      return true;
    case ColliderShape::Kind::Box:
      // The smallest half extent is the radius, so the capsule does not stick out of the sides:
      // half extents (0.5, 1, 0.3) give radius 0.3 and halfSegment 0.7. The box's rotation is not
      // taken into account.
      radius = std::min({s.halfExtents.x, s.halfExtents.y, s.halfExtents.z});
      halfSegment = std::max(0.f, s.halfExtents.y - radius);
      return true;
    default: return false;
  }
}
}  // namespace

// Takes the first registered collider on the body's own object that is no trigger, no controller
// and has a usable volume; colliders on children are not considered. The entry is refreshed first,
// so the offset from the object's position is current. Without such a collider the result has a
// null collider, which callers must check.
PhysicsSystem::MoverShape PhysicsSystem::bodyShape(Rigidbody& b) {
  MoverShape m;
  for (auto& comp : b.object().components()) {
    auto* c = comp->as<Collider>();
    if (!c || c->slot_ < 0 || c->isTrigger || c->as<CharacterController>()) continue;
    refreshEntry(size_t(c->slot_));
    const Entry& e = entries_[size_t(c->slot_)];
    if (!moverVolume(e.shape, m.halfSegment, m.radius)) continue;
    m.offset = e.shape.center - e.position;
    m.collider = c;
    return m;
  }
  return m;
}

CollisionFlags PhysicsSystem::moveController(CharacterController& cc, vec3 displacement) {
  ensureSynced();
  // The results of the last move are reset before the early returns, so a controller that cannot
  // move does not still report itself grounded.
  cc.flags_ = CollisionFlags::None;
  cc.grounded_ = false;
  cc.velocity_ = {};
  // A controller that is not enabled on an active object, has no size or has no finite place does
  // not move.
  if (cc.slot_ < 0) return cc.flags_;
  const size_t slot = size_t(cc.slot_);
  refreshEntry(slot);
  const ColliderShape shape = entries_[slot].shape;
  const vec3 pos = entries_[slot].position;
  if (shape.kind != ColliderShape::Kind::Capsule) return cc.flags_;
  Transform& t = cc.transform();
  float dt = static_cast<float>(world_.time().deltaTime);
  if (!geom::finite(displacement)) displacement = {};
  MoverShape ms;
  ms.offset = shape.center - pos;
  ms.halfSegment = shape.halfSegment;
  ms.radius = shape.radius;
  // The cosine is kept until slopeLimit changes. Written as a negated equality, the test also
  // holds for NaN, which is then worked out again on each move as 45 degrees.
  if (!(cc.slopeLimit == cc.slopeFor_)) {
    float limit = std::isfinite(cc.slopeLimit) ? std::clamp(cc.slopeLimit, 0.f, 90.f) : 45.f;
    cc.slopeFor_ = cc.slopeLimit;
    // At 90 degrees the cosine is about 0, which would make vertical walls walkable; the floor of
    // 0.05 prevents that.
    cc.slopeCos_ = std::max(std::cos(limit * kDeg2Rad), kUprightCos);
  }
  MoveParams p;
  // A skin wider than the radius would reach surfaces far from the capsule, so it is held between
  // 0 and the radius.
  p.skin = std::isfinite(cc.skinWidth) ? std::clamp(cc.skinWidth, 0.f, ms.radius) : 0.f;
  p.walkableCos = cc.slopeCos_;
  p.self = &cc.object();
  vec3 c = moveShape(pos + ms.offset, ms.halfSegment, ms.radius, displacement, p);
  vec3 next = c - ms.offset;
  // The transform has to be set before translateEntry(), which reads the new position back from
  // it.
  t.setPosition(next);
  translateEntry(slot, next - pos);

  CollisionFlags flags = CollisionFlags::None;
  for (const MoveContact& k : contacts_) {
    // A surface only within the skin counts when the move did not leave it.
    if (!k.pushed && dot(displacement, k.normal) > 0) continue;
    // With a slope limit of 45 degrees the border is about 0.707: a normal.y of 0.9 is ground, 0.3
    // is a side and -0.5 is a ceiling. One move can set several flags.
    if (k.normal.y >= p.walkableCos)
      flags = flags | CollisionFlags::Below;
    else if (k.normal.y <= -kUprightCos)
      flags = flags | CollisionFlags::Above;
    else
      flags = flags | CollisionFlags::Sides;
  }
  cc.flags_ = flags;
  cc.grounded_ = hasFlag(flags, CollisionFlags::Below);
  // Measured from the distance really covered, so a controller held by a wall reports less than
  // was asked for. A dt of 0 gives no velocity.
  cc.velocity_ = dt > 0 ? (next - pos) / dt : vec3{};
  // Other colliders below the controller moved along with its transform, and their entries would
  // otherwise keep the old place until the next synchronisation.
  refreshOwned(cc.ownedSlots_);
  return flags;
}

// Advances the bodies in slot order: forces to velocity, velocity to movement, then contacts back
// to velocity. Controllers are skipped, as they move only through move(). The contacts go to
// contactNext_ and are reported after the loop, so no handler can change movers_ while it is
// walked.
void PhysicsSystem::stepBodies(float dt) {
  contactNext_.clear();
  for (size_t i = 0; i < movers_.size(); ++i) {
    Rigidbody* b = movers_[i].body;
    if (!b) continue;
    vec3 v = geom::finite(b->velocity) ? b->velocity : vec3{};
    vec3 acc = b->pendingAcceleration_;
    // Taken and cleared before the kinematic test, so forces on a kinematic body do not pile up
    // and fire once it is released.
    b->pendingAcceleration_ = {};
    if (b->isKinematic) {
      b->touching_ = false;
      refreshOwned(b->ownedSlots_);
      continue;
    }
    if (b->useGravity) acc += gravity;
    v += acc * dt;
    float drag = std::isfinite(b->drag) && b->drag > 0 ? b->drag : 0.f;
    // Dividing keeps the factor above 0 for strong drag too, so drag slows a body but cannot
    // reverse it. With drag 1 and a dt of 0.02 the factor is about 0.98.
    v *= 1.f / (1.f + drag * dt);
    Transform& t = b->transform();
    vec3 pos = t.position();
    if (!geom::finite(pos) || !geom::finite(v)) {
      b->velocity = {};
      continue;
    }
    MoverShape ms = bodyShape(*b);
    MoveParams p;
    p.skin = std::isfinite(contactOffset) ? std::max(0.f, contactOffset) : 0.f;
    p.self = &b->object();
    // The contacts below change v, but the collision reports need the speed at which the body
    // arrived.
    vec3 before = v;
    vec3 c = moveShape(pos + ms.offset, ms.halfSegment, ms.radius, v * dt, p);
    for (const MoveContact& k : contacts_) {
      float vn = dot(v, k.normal);
      // Removes just the part of the velocity that goes into the surface: (1, -2, 0) on a normal
      // of (0, 1, 0) becomes (1, 0, 0). There is no bounce, and a velocity already leaving the
      // surface is untouched.
      if (vn < 0) v -= k.normal * vn;
    }
    t.setPosition(c - ms.offset);
    if (ms.collider) translateEntry(size_t(ms.collider->slot_), c - ms.offset - pos);
    b->velocity = geom::finite(v) ? v : vec3{};
    b->touching_ = !contacts_.empty();
    refreshOwned(b->ownedSlots_);
    for (const MoveContact& k : contacts_) {
      const Entry& e = entries_[size_t(k.entry)];
      // The key joins the body, not its collider, with the collider it met, so a pair lasts as
      // long as the body touches that collider.
      contactNext_.push_back({identity(*b), identity(*e.collider), Ref<Collider>(ms.collider),
                              Ref<Collider>(e.collider), Ref<Rigidbody>(b), k.point, k.normal, before});
    }
  }
}

void PhysicsSystem::onPhysicsStep(double fixedDelta) {
  ensureSynced();
  stepBodies(static_cast<float>(fixedDelta));
  deliver(contactPairs_, contactNext_, false, true);
}

void PhysicsSystem::evaluateTriggers() {
  ensureSynced();
  triggerNext_.clear();
  // With no triggers left, pairs from the last round still need their exit calls, so both must be
  // empty to stop here.
  if (triggerCount_ == 0 && triggerPairs_.empty()) return;
  geom::Contact k;
  for (size_t mi = 0; mi < movers_.size(); ++mi) {
    Mover& m = movers_[mi];
    Collider* mc = m.controller;
    // A body is represented by the one collider that also moves it; a body without a usable
    // collider sets off no triggers.
    if (!mc) mc = bodyShape(*m.body).collider;
    if (!mc || mc->slot_ < 0) continue;
    const ColliderShape& ms = entries_[size_t(mc->slot_)].shape;
    float hs, r;
    if (!moverVolume(ms, hs, r)) continue;
    const vec3 up{0, hs, 0};
    Bounds area{ms.center - up - vec3{r, r, r}, ms.center + up + vec3{r, r, r}};
    forNear(area, [&](int i) {
      const Entry& e = entries_[size_t(i)];
      // A mover does not set off triggers it owns itself, such as one on a child object.
      if (!e.trigger || e.mover == int(mi) || e.shape.kind == ColliderShape::Kind::None ||
          !e.shape.bounds.intersects(area) || !geom::contact(e.shape, ms.center - up, ms.center + up, r, 0, k))
        return;
      triggerNext_.push_back({identity(*mc), identity(*e.collider), Ref<Collider>(mc),
                              Ref<Collider>(e.collider), Ref<Rigidbody>(m.body), k.point, k.normal, {}});
    });
  }
  deliver(triggerPairs_, triggerNext_, true, false);
}

void PhysicsSystem::onTweens() { evaluateTriggers(); }

// Compares the pairs of the last round with the current ones and calls the enter, stay and exit
// handlers. Both lists are sorted by key and walked together, like a merge. If the last round had
// A and B and this one has B and C, A exits, B stays and C enters.
void PhysicsSystem::deliver(std::vector<Pair>& previous, std::vector<Pair>& current, bool withStay,
                            bool collisions) {
  auto less = [](const Pair& a, const Pair& b) { return a.ka < b.ka || (a.ka == b.ka && a.kb < b.kb); };
  std::sort(current.begin(), current.end(), less);
  notices_.clear();
  size_t i = 0, j = 0;
  while (i < previous.size() || j < current.size()) {
    if (j == current.size() || (i < previous.size() && less(previous[i], current[j]))) {
      notices_.push_back({NoticeKind::Exit, previous[i++]});
    } else if (i == previous.size() || less(current[j], previous[i])) {
      notices_.push_back({NoticeKind::Enter, current[j++]});
    } else {
      if (withStay) notices_.push_back({NoticeKind::Stay, current[j]});
      ++i;
      ++j;
    }
  }
  // The new pairs become the past before any handler runs. They are sorted already, which the next
  // merge depends on; current now holds the old list, which the caller clears next time.
  previous.swap(current);
  if (notices_.empty()) return;

  // Handlers may touch the physics system (queries, moves, new colliders) but never this list.
  auto notices = std::move(notices_);
  // Exits go out before enters and enters before stays, over the whole list, so a component that
  // moves from one trigger to another hears of leaving first.
  for (NoticeKind kind : {NoticeKind::Exit, NoticeKind::Enter, NoticeKind::Stay}) {
    for (const Notice& n : notices) {
      if (n.kind != kind) continue;
      if (collisions) {
        // The references are looked up for each notice because an earlier handler may have
        // destroyed an object. Such a pair is dropped without a call.
        Rigidbody* body = n.pair.body.get();
        Collider* other = n.pair.b.get();
        if (!body || !other) continue;
        Collider* own = n.pair.a.get();
        // Both sides get the same contact seen from their own end: the normal and the velocity
        // change sign between the two.
        Collision toBody{&other->object(), other, body, n.pair.point, n.pair.normal, -n.pair.velocity};
        Collision toOther{&body->object(), own, body, n.pair.point, -n.pair.normal, n.pair.velocity};
        bool enter = kind == NoticeKind::Enter;
        forEachComponent(body->object(), [&](Component& c) {
          enter ? c.onCollisionEnter(toBody) : c.onCollisionExit(toBody);
        });
        // Looked up again, since the handlers on the body's object may have destroyed the other
        // collider.
        if (Collider* o = n.pair.b.get())
          forEachComponent(o->object(), [&](Component& c) {
            enter ? c.onCollisionEnter(toOther) : c.onCollisionExit(toOther);
          });
      } else {
        Collider* mover = n.pair.a.get();
        Collider* trigger = n.pair.b.get();
        if (!mover || !trigger) continue;
        auto call = [kind](Component& c, Collider& other) {
          switch (kind) {
            case NoticeKind::Enter: c.onTriggerEnter(other); break;
            case NoticeKind::Stay: c.onTriggerStay(other); break;
            case NoticeKind::Exit: c.onTriggerExit(other); break;
          }
        };
        forEachComponent(mover->object(), [&](Component& c) { call(c, *trigger); });
        // The mover's handlers may have destroyed either side, and both are needed for the second
        // round of calls.
        if (Collider* m = n.pair.a.get(); m && n.pair.b.get())
          forEachComponent(n.pair.b->object(), [&](Component& c) { call(c, *m); });
      }
    }
  }
  notices.clear();
  // The list is handed back empty so that its storage serves the next call.
  notices_ = std::move(notices);
}

}  // namespace valkor
