#pragma once
// Physics of one world: colliders, point-mass rigid bodies, character controllers, ray casts,
// sphere overlaps, and contact and trigger notices.
//
// Placement. A collider's world shape comes from its object's transform (position, scale and, for
// boxes, rotation) and its own fields. The system reads every collider's placement at the first
// physics use of each frame (query, move or fixed step) and whenever syncTransforms() is called;
// bodies and controllers update their own colliders as they move. Code that moves a collider's
// object by hand and queries again within the same frame calls syncTransforms() first, or sets
// autoSyncTransforms.
//
// Registration follows the component lifecycle: a collider, body or controller takes part while it
// is enabled on an object active in the hierarchy, and templates never take part. Which body or
// controller moves a collider is worked out again whenever one of them is enabled or disabled and
// when a collider's object gets a new parent.
//
// Movers. Rigid bodies and character controllers move; they collide with the static colliders
// (every non-trigger collider whose object has no body or controller on itself or an ancestor) and
// never block each other. A body collides as the first solid sphere, capsule or box collider of its
// own object (a box as the upright capsule inscribed in it), or as a point when it has none.
//
// Notices go to every component of both objects involved, the mover's object first:
//   collisions   after each fixed step: enter when a body starts touching a static collider, exit
//                when it stops touching it;
//   triggers     once a frame, after onFrame, timers and routines (the systems' tween phase): enter
//                on the first frame a trigger collider overlaps a controller or a body's collider,
//                stay on every following frame of overlap, exit on the first frame without.
//                Within a frame exits come first, then enters, then stays.
// A pair also ends, with its exit notice, when one side is disabled or deactivated; a destroyed
// side ends its pairs without notice.
//
// Outside input never breaks a query: non-finite or zero directions, negative or NaN distances,
// non-finite placements and shapes with a non-positive or non-finite size give "no hit".
// A ray that starts inside a shape does not hit that shape.

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/physics_grid_fwd.h"
#include "engine/world.h"

namespace valkor {

class PhysicsSystem;
class Rigidbody;
class CharacterController;

// Layers are the objects' `layer` values 0..31; a mask has bit (1 << layer) set for each layer it
// selects. An object on a layer outside 0..31 is selected by no mask.
constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
constexpr uint32_t layerBit(int layer) { return layer >= 0 && layer < 32 ? 1u << layer : 0u; }

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Whether queries see trigger colliders.
enum class QueryTriggers : uint8_t { Ignore, Collide };

struct Bounds {
  vec3 min{}, max{};
  bool intersects(const Bounds& o) const {
    return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y &&
           min.z <= o.max.z && max.z >= o.min.z;
  }
};

// A collider's shape in world space.
struct ColliderShape {
  enum class Kind : uint8_t { None, Sphere, Capsule, Box, Ground };
  Kind kind = Kind::None;  // None: inert (disabled by size or placement)
  vec3 center{};           // Ground: the plane is at y = center.y
  float radius = 0;        // Sphere, Capsule
  float halfSegment = 0;   // Capsule: half the vertical distance between its two sphere centres
  vec3 halfExtents{};      // Box, along its own axes
  quat rotation{};         // Box
  bool rotated = false;    // Box: rotation differs from identity
  Bounds bounds{};         // Ground: unbounded in x and z, solid below the plane
};

struct RaycastHit {
  vec3 point{};
  vec3 normal{};  // unit, on the side the ray came from
  float distance = 0;
  Collider* collider = nullptr;
  SceneObject* object = nullptr;
};

// A contact as seen by the receiving object.
struct Collision {
  SceneObject* object = nullptr;   // the other object of the pair
  Collider* collider = nullptr;    // the other object's collider; null for a body without one
  Rigidbody* rigidbody = nullptr;  // the moving body of the pair
  vec3 point{};                    // on the static collider's surface
  vec3 normal{};                   // unit, from the other object toward the receiver
  vec3 relativeVelocity{};         // the other object's velocity relative to the receiver's
};

// The base of every collider. Subclasses that override onEnable or onDisable call these first; a
// new shape also reports its size fields through sizeKey so that the system notices their change.
class Collider : public Component {
  VALKOR_ABSTRACT_COMPONENT(Collider, Component)

 public:
  bool isTrigger = false;
  vec3 center{};  // in the object's frame: scaled and rotated with it

  Collider() = default;
  Collider(const Collider& o) : Component(o), isTrigger(o.isTrigger), center(o.center) {}

  // The world shape from the object's transform as it is now.
  virtual ColliderShape computeShape() const = 0;
  // The body or controller that moves this collider's object (itself or an ancestor), if any, as of
  // the last synchronisation.
  Rigidbody* attachedRigidbody() const;

  void onEnable() override;
  void onDisable() override;

 private:
  friend class PhysicsSystem;
  // The shape's own size fields (radius, height, size, ...), compared between synchronisations.
  virtual vec3 sizeKey() const = 0;
  int slot_ = -1;  // index in the system's collider table while registered
};

class SphereCollider : public Collider {
  VALKOR_COMPONENT(SphereCollider, Collider)

 public:
  float radius = 0.5f;  // scaled by the largest axis of the object's scale
  ColliderShape computeShape() const override;

 private:
  vec3 sizeKey() const override { return {radius, 0, 0}; }
};

// Upright: its axis is the world's vertical whatever the object's rotation.
class CapsuleCollider : public Collider {
  VALKOR_COMPONENT(CapsuleCollider, Collider)

 public:
  float radius = 0.5f;  // scaled by the larger of the x and z scales
  float height = 2;     // end to end, scaled by the y scale; below 2 * radius it is a sphere
  ColliderShape computeShape() const override;

 private:
  vec3 sizeKey() const override { return {radius, height, 0}; }
};

// Oriented with the object's rotation.
class BoxCollider : public Collider {
  VALKOR_COMPONENT(BoxCollider, Collider)

 public:
  vec3 size{1, 1, 1};
  ColliderShape computeShape() const override;

 private:
  vec3 sizeKey() const override { return size; }
};

// An infinite horizontal plane at the height of the collider's world centre, solid below.
class GroundCollider : public Collider {
  VALKOR_COMPONENT(GroundCollider, Collider)

 public:
  ColliderShape computeShape() const override;

 private:
  vec3 sizeKey() const override { return {}; }
};

enum class ForceMode : uint8_t {
  Force,           // newtons, spread over the next fixed step
  Impulse,         // newton-seconds, at once
  VelocityChange,  // metres per second, at once, whatever the mass
  Acceleration,    // metres per second squared, over the next fixed step, whatever the mass
};

// A point mass at its object's position, integrated in fixed steps (semi-implicit Euler).
// Contacts are inelastic and frictionless: the velocity into a touched surface is removed.
class Rigidbody : public Component {
  VALKOR_COMPONENT(Rigidbody, Component)

 public:
  float mass = 1;     // kilograms; non-positive or non-finite counts as 1
  float drag = 0;     // per second: velocity shrinks by 1 / (1 + drag * dt) each step
  bool useGravity = true;
  bool isKinematic = false;  // moved only by code; not integrated, still seen by triggers
  vec3 velocity{};

  Rigidbody() = default;
  Rigidbody(const Rigidbody& o)
      : Component(o), mass(o.mass), drag(o.drag), useGravity(o.useGravity),
        isKinematic(o.isKinematic), velocity(o.velocity) {}

  // Non-finite input is ignored.
  void addForce(vec3 force, ForceMode mode = ForceMode::Force);
  // A push away from `position`: `force` at the centre falling off linearly to nothing at `radius`
  // (no fall-off when the radius is 0 or less), its direction taken from a point `upwardsModifier`
  // below the centre, so that the push also lifts. A body beyond the radius is not pushed.
  void addExplosionForce(float force, vec3 position, float radius, float upwardsModifier = 0,
                         ForceMode mode = ForceMode::Force);
  // Touching some static collider after the last fixed step.
  bool isTouching() const { return touching_; }

  void onEnable() override;
  void onDisable() override;

 private:
  friend class PhysicsSystem;
  friend class Collider;
  int slot_ = -1;
  vec3 pendingAcceleration_{};
  bool touching_ = false;
  std::vector<int> ownedSlots_;  // colliders this body moves
};

enum class CollisionFlags : uint8_t { None = 0, Sides = 1, Above = 2, Below = 4 };
constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
  return static_cast<CollisionFlags>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}
constexpr bool hasFlag(CollisionFlags set, CollisionFlags f) {
  return (static_cast<uint8_t>(set) & static_cast<uint8_t>(f)) != 0;
}

// An upright capsule moved by code. A move slides along what it touches and stands on walkable
// surfaces (no steeper than slopeLimit). It is also a collider: queries and triggers see it.
class CharacterController : public Collider {
  VALKOR_COMPONENT(CharacterController, Collider)

 public:
  float radius = 0.5f;
  float height = 2;
  float skinWidth = 0.08f;  // surfaces this close count as touched
  float slopeLimit = 45;    // degrees

  CharacterController() = default;
  CharacterController(const CharacterController& o)
      : Collider(o), radius(o.radius), height(o.height), skinWidth(o.skinWidth),
        slopeLimit(o.slopeLimit) {}

  // Moves by a displacement in world space; a non-finite displacement does not move.
  CollisionFlags move(vec3 displacement);
  // Moves horizontally at a velocity for this frame's deltaTime, with the world's gravity
  // accumulated while airborne. Returns isGrounded().
  bool simpleMove(vec3 velocity);

  bool isGrounded() const { return grounded_; }
  // The last move's displacement divided by the frame's deltaTime (zero at time scale 0).
  vec3 velocity() const { return velocity_; }
  CollisionFlags collisionFlags() const { return flags_; }

  ColliderShape computeShape() const override;
  void onEnable() override;
  void onDisable() override;

 private:
  friend class PhysicsSystem;
  vec3 sizeKey() const override { return {radius, height, 0}; }
  int moverSlot_ = -1;
  bool grounded_ = false;
  vec3 velocity_{};
  float fallSpeed_ = 0;
  float slopeFor_ = -1;  // the slopeLimit slopeCos_ was computed for
  float slopeCos_ = 1;
  CollisionFlags flags_ = CollisionFlags::None;
  std::vector<int> ownedSlots_;
};

class PhysicsSystem final : public WorldSystem {
 public:
  explicit PhysicsSystem(World& w);
  ~PhysicsSystem() override;

  vec3 gravity{0, -9.81f, 0};
  bool autoSyncTransforms = false;  // read every placement again before each query and move
  float contactOffset = 0.01f;      // a body this close to a surface touches it
  float gridCellSize = 8;           // metres; read when the grid is next rebuilt

  // The closest hit along a ray; the direction need not be unit length.
  bool raycast(vec3 origin, vec3 direction, float maxDistance, uint32_t layerMask, RaycastHit& hit,
               QueryTriggers triggers = QueryTriggers::Ignore);
  bool raycast(vec3 origin, vec3 direction, RaycastHit& hit, float maxDistance = kInfinity,
               uint32_t layerMask = kAllLayers) {
    return raycast(origin, direction, maxDistance, layerMask, hit);
  }
  // The closest hit along a ray on an object outside the hierarchy whose root is `lookThrough`: a
  // caster sees past its own colliders. The same hit as the first such entry of raycastAll.
  bool raycastPast(vec3 origin, vec3 direction, float maxDistance, uint32_t layerMask,
                   const SceneObject* lookThrough, RaycastHit& hit,
                   QueryTriggers triggers = QueryTriggers::Ignore);
  // Every hit along a ray, nearest first (one per collider). Fills `hits` (cleared first) and
  // returns its size; the overload that returns a vector allocates.
  size_t raycastAll(vec3 origin, vec3 direction, float maxDistance, uint32_t layerMask,
                    std::vector<RaycastHit>& hits, QueryTriggers triggers = QueryTriggers::Ignore);
  std::vector<RaycastHit> raycastAll(vec3 origin, vec3 direction, float maxDistance = kInfinity,
                                     uint32_t layerMask = kAllLayers,
                                     QueryTriggers triggers = QueryTriggers::Ignore);
  // Colliders touching or inside a sphere, in a stable order. Fills `out` (cleared first).
  size_t overlapSphere(vec3 center, float radius, uint32_t layerMask, std::vector<Collider*>& out,
                       QueryTriggers triggers = QueryTriggers::Ignore);
  std::vector<Collider*> overlapSphere(vec3 center, float radius, uint32_t layerMask = kAllLayers,
                                       QueryTriggers triggers = QueryTriggers::Ignore);
  // The height of the highest solid ground plane; false when there is none.
  bool groundHeight(float& height);

  // Reads every collider's placement and fields again.
  void syncTransforms();
  size_t colliderCount() const { return entries_.size(); }

  void onInbox() override;
  void onPhysicsStep(double fixedDelta) override;
  void onTweens() override;
  void onEndOfFrame() override;

 private:
  friend class Collider;
  friend class Rigidbody;
  friend class CharacterController;

  struct Entry {
    Collider* collider;
    SceneObject* object;
    ColliderShape shape;
    uint32_t layerBit;
    bool trigger;
    bool dynamic;  // moved by a body or controller: never blocks movers
    int mover;     // owning mover's index in movers_ (-1 when static)
    GridRange cells;
    // What the shape was computed from; an unchanged collider is not computed again.
    bool known = false;
    SceneObject* parent = nullptr;  // a new parent may bring it under or out of a mover
    vec3 position{}, scale{}, center{}, size{};
    quat rotation{};
  };
  // A thing that moves: a body or a controller.
  struct Mover {
    Rigidbody* body;
    CharacterController* controller;
  };
  // A mover's collision shape: the vertical segment from centre - halfSegment to
  // centre + halfSegment, swept by radius; `offset` is the centre relative to the position.
  struct MoverShape {
    vec3 offset{};
    float halfSegment = 0;
    float radius = 0;
    Collider* collider = nullptr;  // the collider it was taken from, if any
  };
  struct MoveParams {
    float skin = 0;
    float walkableCos = 2;  // contacts at least this upright are pushed out vertically
    SceneObject* self = nullptr;
  };
  struct MoveContact {
    int entry;
    vec3 point, normal;
    float depth;
    bool pushed;
  };
  struct Pair {
    uint64_t ka, kb;  // identities of the two sides (handle index and generation): the sort key
    Ref<Collider> a;  // trigger pairs: the mover's collider; contact pairs: the body's collider
    Ref<Collider> b;  // the other collider
    Ref<Rigidbody> body;
    vec3 point, normal, velocity;
  };
  enum class NoticeKind : uint8_t { Enter, Stay, Exit };

  void addCollider(Collider* c);
  void removeCollider(Collider* c);
  void addMover(Rigidbody* b, CharacterController* c);
  void removeMover(int slot);
  void ensureSynced();
  void refreshStructure();
  void refreshEntry(size_t i, bool force = false);
  void regrid(size_t i);
  // Moves a registered collider's cached shape with its object after a move by `delta`.
  void translateEntry(size_t i, vec3 delta);
  void refreshOwned(const std::vector<int>& slots);
  void rebuildGrid();
  uint32_t nextStamp();
  // Calls fn(slot) once for every collider whose grid cells overlap the area (and for every
  // collider the grid cannot place).
  template <class Fn>
  void forNear(const Bounds& area, Fn&& fn);

  bool selectable(const Entry& e, uint32_t layerMask, QueryTriggers triggers) const;
  void gatherSolid(const Bounds& area, SceneObject* self);
  bool nearestHit(vec3 origin, vec3 dir, float maxDistance, uint32_t layerMask,
                  QueryTriggers triggers, RaycastHit& hit, const SceneObject* lookThrough = nullptr);
  bool validRay(vec3 origin, vec3& direction, float& maxDistance) const;

  MoverShape bodyShape(Rigidbody& b);
  // Moves a mover's centre by `delta` against the static colliders; returns the new centre and
  // fills contacts_ with every surface touched (within the skin) at the end or pushed against.
  vec3 moveShape(vec3 center, float halfSegment, float radius, vec3 delta, const MoveParams& p);
  CollisionFlags moveController(CharacterController& c, vec3 displacement);

  void stepBodies(float dt);
  void evaluateTriggers();
  void deliver(std::vector<Pair>& previous, std::vector<Pair>& current, bool withStay,
               bool collisions);

  World& world_;
  std::vector<Entry> entries_;
  std::vector<Mover> movers_;
  bool placementsDirty_ = true;
  bool structureDirty_ = true;
  bool gridDirty_ = true;
  int triggerCount_ = 0;
  std::unique_ptr<ColliderGrid> grid_;
  std::vector<uint32_t> stamps_;  // per slot: the last query that looked at it
  uint32_t stamp_ = 0;

  // Scratch, reused so that steady frames do not allocate.
  std::vector<int> candidates_;
  std::vector<MoveContact> contacts_;
  std::vector<MoveContact> pending_;
  std::vector<RaycastHit> hits_;
  std::vector<std::pair<SceneObject*, int>> moverObjects_;
  std::vector<Pair> triggerPairs_, triggerNext_;
  std::vector<Pair> contactPairs_, contactNext_;
  struct Notice {
    NoticeKind kind;
    Pair pair;
  };
  std::vector<Notice> notices_;
};

// The world's physics system, created on first use.
PhysicsSystem& physics(World& w);

}  // namespace valkor
