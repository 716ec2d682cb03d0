/*
 * Sets up small scenes in a test world and checks ray and overlap queries, rigid bodies, character
 * controllers and the notices objects receive on contact. Queries are asked of the world's physics
 * system directly, while bodies, forces and trigger pairs advance as the test steps frames or
 * seconds. Controllers are moved by explicit calls between frames. Recorder components write the
 * notices into a list owned by the test, where their order and number can be compared, and
 * expected positions follow from the sizes and speeds of each scene.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/physics.h"
#include "support/test_world.h"

namespace valkor {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Compares each axis on its own, so a failure names the axis that is off. A NaN on either side
// fails too.
void expectNear(vec3 a, vec3 b, float tol, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
}

// Creates an object at a position and adds one component of type C. The pointer returned belongs
// to the world, so it must not be used after the test world is gone. The default name is the one
// the ray test looks for in its hits.
template <class C>
C* place(test::TestWorld& tw, vec3 position, const std::string& name = "shape") {
  SceneObject* o = tw->createObject(name);
  o->transform.localPosition = position;
  return o->addComponent<C>();
}

// Records the notices its object receives as "<object>:<notice>:<other object>".
class Recorder : public Component {
  VALKOR_COMPONENT(Recorder, Component)

 public:
  // Null switches recording off. The list has to outlive the world that holds the recorder, which
  // is why tests declare it before their TestWorld.
  std::vector<std::string>* out = nullptr;
  void add(const char* what, const SceneObject* other) {
    if (out) out->push_back(object().name + ":" + what + ":" + (other ? other->name : "?"));
  }
  void onCollisionEnter(const Collision& c) override { add("hit", c.object); }
  void onCollisionExit(const Collision& c) override { add("left", c.object); }
  void onTriggerEnter(Collider& c) override { add("enter", &c.object()); }
  void onTriggerStay(Collider& c) override { add("stay", &c.object()); }
  void onTriggerExit(Collider& c) override { add("exit", &c.object()); }
};

class StepCounter : public Component {
  VALKOR_COMPONENT(StepCounter, Component)

 public:
  // Counts fixed steps, whose number in a span of time need not match the number of frames.
  int steps = 0;
  void onPhysicsStep() override { ++steps; }
};

TEST(Physics, RaycastAgainstEachShape) {
  const quat yaw30 = quat::euler(0, 30, 0);
  struct Case {
    const char* name;
    // Each case builds its shape in a world of its own, so no ray can meet another case's shape.
    std::function<void(test::TestWorld&)> build;
    vec3 origin, direction;
    vec3 point, normal;
  };
  // Turned by 30°, the face 1 m from the centre is met 1 / cos 30° = 1.155 m before the centre, so
  // the hit lies at about z = 3.845.
  const float boxT = 5 - 1 / std::cos(30 * kDeg2Rad);
  std::vector<Case> cases = {
      {"sphere", [](auto& tw) { place<SphereCollider>(tw, {0, 0, 5})->radius = 1; },
       {0, 0, 0}, {0, 0, 1}, {0, 0, 4}, {0, 0, -1}},
      {"sphere scaled by its object",
       [](auto& tw) {
         // Scale doubles the radius to 2, which moves the hit from z = 4 to z = 3.
         auto* s = place<SphereCollider>(tw, {0, 0, 5});
         s->radius = 1;
         s->object().transform.localScale = {2, 2, 2};
       },
       {0, 0, 0}, {0, 0, 1}, {0, 0, 3}, {0, 0, -1}},
      {"sphere off its centre", [](auto& tw) { place<SphereCollider>(tw, {0, 0, 5})->center = {0, 3, 0}; },
       {0, 3, 0}, {0, 0, 1}, {0, 3, 4.5f}, {0, 0, -1}},
      {"capsule side", [](auto& tw) { place<CapsuleCollider>(tw, {0, 0, 5}); },
       {0, 0.4f, 0}, {0, 0, 2}, {0, 0.4f, 4.5f}, {0, 0, -1}},
      {"capsule top", [](auto& tw) { place<CapsuleCollider>(tw, {0, 0, 5}); },
       {0, 10, 5}, {0, -1, 0}, {0, 1, 5}, {0, 1, 0}},
      {"box", [](auto& tw) { place<BoxCollider>(tw, {0, 0, 5})->size = {2, 2, 2}; },
       {0, 0, 0}, {0, 0, 1}, {0, 0, 4}, {0, 0, -1}},
      {"box from below", [](auto& tw) { place<BoxCollider>(tw, {0, 5, 0})->size = {2, 2, 2}; },
       {0.5f, 0, 0.5f}, {0, 1, 0}, {0.5f, 4, 0.5f}, {0, -1, 0}},
      {"box turned with its object",
       [&](auto& tw) {
         auto* b = place<BoxCollider>(tw, {0, 0, 5});
         b->size = {2, 2, 2};
         b->object().transform.localRotation = yaw30;
       },
       {0, 0, 0}, {0, 0, 1}, {0, 0, boxT}, yaw30 * vec3{0, 0, -1}},
      {"ground", [](auto& tw) { place<GroundCollider>(tw, {0, 2, 0}); },
       {3, 10, 4}, {1, -1, 0}, {11, 2, 4}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    test::TestWorld tw;
    c.build(tw);
    RaycastHit hit;
    ASSERT_TRUE(physics(tw.world()).raycast(c.origin, c.direction, hit)) << c.name;
    expectNear(hit.point, c.point, 1e-4f, c.name);
    expectNear(hit.normal, c.normal, 1e-4f, c.name);
    // Distance is in metres even when the direction is not of unit length, as with {0, 0, 2} for
    // the capsule's side or {1, -1, 0} for the ground, where 8 m down and 8 m along make 11.31.
    EXPECT_NEAR(hit.distance, distance(c.origin, c.point), 1e-4f) << c.name;
    EXPECT_EQ(hit.object->name, "shape") << c.name;
    EXPECT_EQ(&hit.collider->object(), hit.object) << c.name;
    // Too short, pointing away, or starting inside: no hit.
    EXPECT_FALSE(physics(tw.world()).raycast(c.origin, c.direction, hit, hit.distance * 0.99f)) << c.name;
    EXPECT_FALSE(physics(tw.world()).raycast(c.origin, -c.direction, hit)) << c.name;
    // Starts 5 cm beneath the surface. The far side of the shape, met from within, must not count
    // as a hit either.
    EXPECT_FALSE(physics(tw.world()).raycast(c.point - c.normal * 0.05f, c.direction, hit)) << c.name;
  }
}

TEST(Physics, ClosestAndAllHitsWithLayersAndTriggers) {
  test::TestWorld tw;
  PhysicsSystem& p = physics(tw.world());
  // Along the ray the trigger begins at z = 2.5, the near box at 5.5 and the far sphere at 9.5.
  // The last two boxes must not be found: one collider is disabled, the other's object is
  // inactive.
  auto* trigger = place<BoxCollider>(tw, {0, 0, 3}, "trigger");
  trigger->isTrigger = true;
  place<BoxCollider>(tw, {0, 0, 6}, "near");
  auto* far = place<SphereCollider>(tw, {0, 0, 10}, "far");
  far->object().layer = 3;
  place<BoxCollider>(tw, {0, 0, 20}, "off")->setEnabled(false);
  place<BoxCollider>(tw, {0, 0, 25}, "inactive")->object().setActive(false);

  // Keeps the order of the hits, so the comparisons below also check that they come nearest first.
  auto names = [](const std::vector<RaycastHit>& hits) {
    std::vector<std::string> out;
    for (auto& h : hits) out.push_back(h.object->name);
    return out;
  };
  const vec3 o{0, 0, 0}, d{0, 0, 1};
  RaycastHit hit;
  ASSERT_TRUE(p.raycast(o, d, hit));
  EXPECT_EQ(hit.object->name, "near");
  EXPECT_FLOAT_EQ(hit.distance, 5.5f);
  ASSERT_TRUE(p.raycast(o, d, kInfinity, kAllLayers, hit, QueryTriggers::Collide));
  EXPECT_EQ(hit.object->name, "trigger");
  ASSERT_TRUE(p.raycast(o, d, kInfinity, layerBit(3), hit));
  EXPECT_EQ(hit.object->name, "far");
  EXPECT_FALSE(p.raycast(o, d, kInfinity, layerBit(5), hit));

  EXPECT_EQ(names(p.raycastAll(o, d)), (std::vector<std::string>{"near", "far"}));
  auto all = p.raycastAll(o, d, kInfinity, kAllLayers, QueryTriggers::Collide);
  EXPECT_EQ(names(all), (std::vector<std::string>{"trigger", "near", "far"}));
  EXPECT_FLOAT_EQ(all[2].distance, 9.5f);
  EXPECT_EQ(names(p.raycastAll(o, d, 8)), (std::vector<std::string>{"near"}));
  EXPECT_EQ(names(p.raycastAll(o, d, kInfinity, ~layerBit(3))), (std::vector<std::string>{"near"}));

  // The sphere reaches z = 5.6, just into the near box.
  std::vector<Collider*> found = p.overlapSphere({0, 0, 5.4f}, 0.2f);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->object().name, "near");
  // Spans z from 3.4 to 5.8, which touches the trigger's back at 3.5 and the near box's front at
  // 5.5.
  EXPECT_EQ(p.overlapSphere({0, 0, 4.6f}, 1.2f, kAllLayers, QueryTriggers::Collide).size(), 2u);
  EXPECT_TRUE(p.overlapSphere({0, 0, 8}, 0.4f).empty());

  // A long low wall the ray meets late does not hide a nearer obstacle further along.
  place<BoxCollider>(tw, {20, 0.5f, 40}, "slab")->size = {40, 1, 2};
  // The ray falls 1 m for every 4 m of x. It enters the post at x = 19.5 and y = 5.375, but meets
  // the slab's top only at x = 37, although the slab already begins at x = 0.
  place<BoxCollider>(tw, {20, 5, 40}, "post")->size = {1, 2, 2};
  ASSERT_TRUE(p.raycast({1, 10, 40}, vec3{1, -0.25f, 0}, hit));
  EXPECT_EQ(hit.object->name, "post");
  EXPECT_EQ(names(p.raycastAll({1, 10, 40}, vec3{1, -0.25f, 0})), (std::vector<std::string>{"post", "slab"}));

  // A caster looks past its own hierarchy: the same hit as the first other one of raycastAll.
  SceneObject* nearRoot = tw->find("near");
  SceneObject* part = tw->createObject("part");
  part->setParent(nearRoot, false);
  // One metre behind its parent, the part's front is at z = 6.5, before the far sphere. Skipping
  // only the near object and not its children would return the part.
  part->transform.localPosition = {0, 0, 1};
  part->addComponent<BoxCollider>();
  ASSERT_TRUE(p.raycastPast(o, d, kInfinity, kAllLayers, nearRoot, hit));
  EXPECT_EQ(hit.object->name, "far");
  ASSERT_TRUE(p.raycastPast(o, d, kInfinity, kAllLayers, far->object().root(), hit));
  EXPECT_EQ(hit.object->name, "near");
  // Within 8 m there are only the near box and its part, both in the skipped hierarchy.
  EXPECT_FALSE(p.raycastPast(o, d, 8, kAllLayers, nearRoot, hit));
}

TEST(Physics, CollidersWanderingFromCellToCellAreFoundWhereTheyAre) {
  test::TestWorld tw;
  PhysicsSystem& p = physics(tw.world());
  // Cells of 2 m are small against the balls' steps of 7 m, so a ball changes cell on every move.
  p.gridCellSize = 2;
  place<BoxCollider>(tw, {-40, 0, 0}, "west");
  place<BoxCollider>(tw, {40, 0, 0}, "east");
  std::vector<SphereCollider*> balls;
  for (int i = 0; i < 3; ++i) balls.push_back(place<SphereCollider>(tw, {0, 0, float(4 * i)}, "ball"));
  tw.stepFrames(1);
  RaycastHit hit;
  // Back and forth over many cells, each ball crossing the others' cells: memberships are freed and
  // taken again, and a query sees each ball at its place of this frame only.
  for (int step = 0; step < 60; ++step) {
    // Runs from -30 to 29. As 7 and 60 share no factor, the 60 steps visit each whole metre once.
    // Step 8 gives 26, and step 9 wraps round to -27.
    float x = float((step * 7) % 60 - 30);
    for (size_t i = 0; i < balls.size(); ++i) balls[i]->object().transform.localPosition = {x + float(i), 0, float(4 * i)};
    tw.stepFrames(1);
    for (size_t i = 0; i < balls.size(); ++i) {
      float z = float(4 * i);
      ASSERT_TRUE(p.raycast({x + float(i), 10, z}, vec3::down(), hit)) << step;
      EXPECT_EQ(hit.collider, balls[i]) << step;
      // The balls have a radius of 0.5 and keep to separate z rows, so nothing can be 3 m beside
      // this one.
      EXPECT_FALSE(p.raycast({x + float(i) + 3, 10, z}, vec3::down(), hit)) << "stale membership, step " << step;
    }
  }
  balls[1]->setEnabled(false);
  tw.stepFrames(1);
  EXPECT_FALSE(p.raycast({balls[1]->object().transform.position().x, 10, 4}, vec3::down(), hit));
}

TEST(Physics, OutsideInputGivesNoHit) {
  test::TestWorld tw;
  PhysicsSystem& p = physics(tw.world());
  place<GroundCollider>(tw, {0, 0, 0});
  // Shapes with no size, a NaN place or an infinite radius must neither be hit nor disturb queries
  // on the ground.
  place<SphereCollider>(tw, {0, 0, 5})->radius = 0;
  place<BoxCollider>(tw, {0, 0, 6})->size = {1, 0, 1};
  place<CapsuleCollider>(tw, {kNaN, 0, 7});
  auto* wild = place<SphereCollider>(tw, {0, 0, 8});
  wild->radius = std::numeric_limits<float>::infinity();

  RaycastHit hit;
  const float inf = std::numeric_limits<float>::infinity();
  struct Ray {
    vec3 origin, direction;
    float maxDistance;
  };
  // The first seven rays are malformed themselves. The last is sound and runs level above the
  // ground past the malformed shapes, so it may find nothing either.
  for (const Ray& r : std::vector<Ray>{{{0, 1, 0}, {0, 0, 0}, inf},
                                       {{0, 1, 0}, {kNaN, -1, 0}, inf},
                                       {{kNaN, 1, 0}, {0, -1, 0}, inf},
                                       {{0, 1, 0}, {0, -1, 0}, kNaN},
                                       {{0, 1, 0}, {0, -1, 0}, -1},
                                       {{0, 1, 0}, {inf, -1, 0}, inf},
                                       {{inf, 1, 0}, {0, -1, 0}, inf},
                                       {{0, 0.5f, 0}, {0, 0, 1}, inf}}) {
    EXPECT_FALSE(p.raycast(r.origin, r.direction, r.maxDistance, kAllLayers, hit));
    EXPECT_EQ(p.raycastAll(r.origin, r.direction, r.maxDistance).size(), 0u);
  }
  // The ground is still there for a sound ray; a tiny direction is fine.
  ASSERT_TRUE(p.raycast({0, 1, 0}, {0, -1e-6f, 0}, hit));
  // The distance is 1 m and not the million direction lengths it takes to get there.
  EXPECT_FLOAT_EQ(hit.distance, 1);
  EXPECT_TRUE(p.overlapSphere({0, 1, 0}, kNaN).empty());
  EXPECT_TRUE(p.overlapSphere({kNaN, 1, 0}, 1).empty());
  EXPECT_TRUE(p.overlapSphere({0, 1, 0}, -1).empty());
}

// One kind of falling body. The resting height is that of the object's position above the floor:
// half the height for the centred sphere and box, but 0 for the capsule, whose centre is raised by
// its half height of 1.
struct Drop {
  const char* name;
  std::function<void(SceneObject&)> shape;  // the body's own collider, if any
  float restingY;                           // of the object's position
};

TEST(Physics, FallingBodiesLandAndStop) {
  std::vector<Drop> drops = {
      {"point", [](SceneObject&) {}, 0},
      {"sphere", [](SceneObject& o) { o.addComponent<SphereCollider>()->radius = 0.25f; }, 0.25f},
      {"capsule", [](SceneObject& o) { o.addComponent<CapsuleCollider>()->center = {0, 1, 0}; }, 0},
      {"box", [](SceneObject& o) { o.addComponent<BoxCollider>()->size = {1, 0.4f, 1}; }, 0.2f},
  };
  for (const Drop& d : drops) {
    for (float floorTop : {0.f, 1.f}) {  // the ground, or a box standing on it
      std::vector<std::string> notices;
      test::TestWorld tw;
      place<GroundCollider>(tw, {0, 0, 0}, "ground");
      if (floorTop > 0) {
        auto* box = place<BoxCollider>(tw, {0, 0.5f, 0}, "crate");
        box->size = {4, 1, 4};
        // The crate records its side of the contact. The ground has no recorder, so on the ground
        // only the body's notice is expected.
        box->object().addComponent<Recorder>()->out = &notices;
      }
      SceneObject* o = tw->createObject("body");
      o->transform.localPosition = {0.3f, 6, -0.2f};
      d.shape(*o);
      o->addComponent<Recorder>()->out = &notices;
      auto* rb = o->addComponent<Rigidbody>();
      tw.stepSeconds(3);
      std::string what = std::string(d.name) + (floorTop > 0 ? " on the crate" : " on the ground");
      EXPECT_NEAR(o->transform.position().y, floorTop + d.restingY, 0.01f) << what;
      EXPECT_NEAR(o->transform.position().x, 0.3f, 1e-4f) << what;
      EXPECT_NEAR(rb->velocity.magnitude(), 0, 1e-3f) << what;
      EXPECT_TRUE(rb->isTouching()) << what;
      const char* floor = floorTop > 0 ? "crate" : "ground";
      std::vector<std::string> expected = {std::string("body:hit:") + floor};
      if (floorTop > 0) expected.push_back("crate:hit:body");
      // Comparing the whole list also rules out repeated hits while the body settles and rests.
      EXPECT_EQ(notices, expected) << what;

      // Thrown up, it leaves the floor once and comes back once.
      notices.clear();
      // VelocityChange makes this 5 m/s upward whatever the mass. With gravity near 9.8 m/s² the
      // flight lasts about a second, so 0.3 s finds the body in the air and 2 s more see it land.
      rb->addForce({0, 5, 0}, ForceMode::VelocityChange);
      tw.stepSeconds(0.3);
      ASSERT_FALSE(notices.empty()) << what;
      EXPECT_EQ(notices[0], std::string("body:left:") + floor) << what;
      tw.stepSeconds(2);
      EXPECT_EQ(std::count(notices.begin(), notices.end(), std::string("body:hit:") + floor), 1) << what;
    }
  }
}

TEST(Physics, FastBodiesDoNotPassThroughThinWalls) {
  // At 20 m/s the wall is reached after half a second. At 2000 m/s a single 1/60 s frame covers 33
  // m, so a check of end positions alone would miss a wall 5 cm thick.
  for (float speed : {20.f, 200.f, 2000.f}) {
    for (bool point : {true, false}) {
      test::TestWorld tw;
      auto* wall = place<BoxCollider>(tw, {0, 0, 10}, "wall");
      wall->size = {10, 10, 0.05f};
      SceneObject* o = tw->createObject("shot");
      if (!point) o->addComponent<SphereCollider>()->radius = 0.05f;
      auto* rb = o->addComponent<Rigidbody>();
      // Without gravity the shot stays on its line to the middle of the wall.
      rb->useGravity = false;
      rb->velocity = {0, 0, speed};
      tw.stepSeconds(1);
      EXPECT_LT(o->transform.position().z, 10.f) << speed << (point ? " point" : " sphere");
      EXPECT_NEAR(rb->velocity.z, 0, 1e-4f);
    }
  }
}

TEST(Physics, ForceModes) {
  struct Case {
    ForceMode mode;
    float expectedVx;  // after one fixed step of 1/50 s, mass 2
  };
  // With a push of 10, mass 2 and a 0.02 s step: Force gives 10 / 2 * 0.02 = 0.1 and Acceleration
  // leaves out the mass, 10 * 0.02 = 0.2. Impulse leaves out the time, 10 / 2 = 5, and
  // VelocityChange leaves out both.
  for (const Case& c : std::vector<Case>{{ForceMode::Force, 0.1f},
                                         {ForceMode::Acceleration, 0.2f},
                                         {ForceMode::Impulse, 5},
                                         {ForceMode::VelocityChange, 10}}) {
    test::TestWorld tw;
    tw->time().fixedDeltaTime = 1.0 / 60.0;  // one fixed step per frame
    auto* rb = tw->createObject("body")->addComponent<Rigidbody>();
    rb->mass = 2;
    rb->useGravity = false;
    // This frame uses up exactly one step, so no time is left over when the step length changes
    // and the count of steps below holds.
    tw.stepFrames(1);
    tw->time().fixedDeltaTime = 0.02;
    rb->addForce({10, 0, 0}, c.mode);
    // Has to be dropped: added to the first push, it would turn the velocity into NaN and fail the
    // check.
    rb->addForce({kNaN, 0, 0}, c.mode);
    // Two frames of 1/60 s hold exactly one step of 1/50 s.
    tw.stepFrames(2);
    EXPECT_NEAR(rb->velocity.x, c.expectedVx, 1e-5f) << int(c.mode);
    // The 0.013 s left over and these 0.05 s hold three more steps, in which a force still acting
    // would show.
    tw.stepFrames(3);
    EXPECT_NEAR(rb->velocity.x, c.expectedVx, 1e-5f) << "forces last one step " << int(c.mode);
  }
  // Drag slows, gravity is the world's, a kinematic body stays where code puts it.
  test::TestWorld tw;
  physics(tw.world()).gravity = {0, 0, 0};
  auto* steps = tw->createObject("counter")->addComponent<StepCounter>();
  auto* rb = tw->createObject("body")->addComponent<Rigidbody>();
  rb->velocity = {4, 0, 0};
  rb->drag = 1;
  auto* still = tw->createObject("kinematic")->addComponent<Rigidbody>();
  still->isKinematic = true;
  still->velocity = {1, 0, 0};
  tw.stepSeconds(1);
  // Each step divides the speed by 1 + drag * 0.02 = 1.02. With 50 steps that leaves about 1.49
  // m/s. The exponent is the counted number of steps, as rounding could make one second hold one
  // step more or fewer.
  EXPECT_NEAR(rb->velocity.x, 4 / std::pow(1.02f, float(steps->steps)), 1e-4f);
  EXPECT_EQ(rb->velocity.y, 0);
  EXPECT_EQ(still->object().transform.position(), vec3{});
}

TEST(Physics, ControllerSlidesAlongWallsAndStandsOnGround) {
  test::TestWorld tw;
  place<GroundCollider>(tw, {0, 0, 0}, "ground");
  auto* wall = place<BoxCollider>(tw, {2, 1.5f, 0}, "wall");
  wall->size = {1, 3, 20};  // its face toward the walker is at x = 1.5
  SceneObject* o = tw->createObject("walker");
  o->transform.localPosition = {0, 3, 0};
  auto* cc = o->addComponent<CharacterController>();
  cc->center = {0, 1, 0};  // the position is at the feet

  // Dropped, it falls and stands.
  for (int i = 0; i < 120; ++i) {
    // Even a zero velocity has to be passed on each frame, since it is this call that lets the
    // controller fall.
    cc->simpleMove({});
    tw.stepFrames(1);
  }
  EXPECT_TRUE(cc->isGrounded());
  EXPECT_NEAR(o->transform.position().y, 0, 1e-3f);

  // Walking diagonally into the wall: stopped in x, sliding on in z, still on the ground.
  const vec3 walk{3, 0, 3};
  bool sides = false;
  for (int i = 0; i < 120; ++i) {
    // Overwritten on each frame, so the value checked below is that of the last move.
    sides = cc->simpleMove(walk) && hasFlag(cc->collisionFlags(), CollisionFlags::Sides);
    tw.stepFrames(1);
  }
  vec3 at = o->transform.position();
  EXPECT_TRUE(sides);
  EXPECT_TRUE(cc->isGrounded());
  // The wall's face at 1.5 less the capsule's radius of 0.5.
  EXPECT_NEAR(at.x, 1.0f, 2e-3f);
  EXPECT_NEAR(at.y, 0, 1e-3f);
  EXPECT_NEAR(at.z, 6.0f, 0.06f);
  // The velocity is the one achieved, not the one asked for: 3 m/s along the wall and nothing into
  // it.
  EXPECT_NEAR(cc->velocity().z, 3, 0.01f);
  EXPECT_NEAR(cc->velocity().x, 0, 0.01f);

  // A jump leaves the ground; a teleporting move does not pass through the wall.
  cc->move({0, 0.5f, 0});
  EXPECT_FALSE(cc->isGrounded());
  EXPECT_EQ(cc->collisionFlags(), CollisionFlags::Sides) << "still against the wall";
  cc->move({50, -0.5f, 0});
  EXPECT_LT(o->transform.position().x, 1.5f);
  // A position turned to NaN would fail the next check as well, because a comparison with NaN is
  // false.
  cc->move({kNaN, 0, 0});
  EXPECT_LT(o->transform.position().x, 1.5f);
}

TEST(Physics, ControllerStandsOnBoxesAndWalksOffThem) {
  test::TestWorld tw;
  place<GroundCollider>(tw, {0, 0, 0}, "ground");
  auto* crate = place<BoxCollider>(tw, {0, 0.5f, 0}, "crate");
  crate->size = {2, 1, 2};
  // The centre is left at the object's position here, so standing puts that position 1 m above the
  // floor: y = 2 on the crate, 1 on the ground.
  auto* cc = place<CharacterController>(tw, {0, 3, 0}, "walker");
  SceneObject& o = cc->object();
  for (int i = 0; i < 90; ++i) {
    cc->simpleMove({});
    tw.stepFrames(1);
  }
  EXPECT_TRUE(cc->isGrounded());
  EXPECT_NEAR(o.transform.position().y, 2, 1e-3f) << "the capsule's centre, a metre above its bottom";
  // 1.5 s at 2 m/s are 3 m, well past the crate's edge at x = 1 and the capsule's radius beyond
  // it, with time left to drop.
  for (int i = 0; i < 90; ++i) {
    cc->simpleMove({2, 0, 0});
    tw.stepFrames(1);
  }
  EXPECT_TRUE(cc->isGrounded());
  EXPECT_NEAR(o.transform.position().y, 1, 1e-3f);
  EXPECT_GT(o.transform.position().x, 2.5f);
}

TEST(Physics, CollidersCarriedByAControllerFollowItAndNeverBlockIt) {
  test::TestWorld tw;
  PhysicsSystem& p = physics(tw.world());
  place<GroundCollider>(tw, {0, 0, 0}, "ground");
  auto* cc = place<CharacterController>(tw, {0, 1, 0}, "walker");
  SceneObject* head = tw->createObject("head", &cc->object());
  head->transform.localPosition = {0, 1.2f, 0};  // overlapping the capsule's top
  head->addComponent<SphereCollider>()->radius = 0.3f;
  auto* pack = place<SphereCollider>(tw, {5, 1, 0.3f}, "pack");  // lying in the walker's way
  tw.stepFrames(1);

  cc->move({2, 0, 0});
  RaycastHit hit;
  // The head has to be found at its new place at once. Its top is at 1 + 1.2 + 0.3 = 2.5.
  ASSERT_TRUE(p.raycast({2, 5, 0}, vec3::down(), hit)) << "no frame has passed since the move";
  EXPECT_EQ(hit.object->name, "head");
  EXPECT_FLOAT_EQ(hit.point.y, 2.5f);
  EXPECT_EQ(cc->object().transform.position(), (vec3{2, 1, 0}));

  cc->move({2, 0, 0});
  EXPECT_LT(cc->object().transform.position().x, 4.1f) << "the pack lies in the way";
  pack->object().setParent(&cc->object());  // picked up
  tw.stepFrames(1);
  vec3 before = cc->object().transform.position();
  // Lying at x = 5, the pack would touch the capsule at x = 5 - sqrt(1 - 0.3²) = 4.046, so it
  // would stop this move almost at once. The full 3 m are only possible if carried colliders are
  // left out.
  cc->move({3, 0, 0});
  EXPECT_EQ(cc->object().transform.position(), (before + vec3{3, 0, 0})) << "carried, it no longer blocks";
}

TEST(Physics, TriggerNoticesEnterStayExitByFrame) {
  std::vector<std::string> notices;
  test::TestWorld tw;
  place<GroundCollider>(tw, {0, 0, 0}, "ground");
  auto* zone = place<BoxCollider>(tw, {5, 1, 0}, "zone");
  zone->isTrigger = true;
  zone->size = {2, 2, 2};
  zone->object().addComponent<Recorder>()->out = &notices;
  auto* cc = place<CharacterController>(tw, {0, 1, 0}, "walker");
  cc->object().addComponent<Recorder>()->out = &notices;

  auto framesOf = [&](const std::string& n) { return std::count(notices.begin(), notices.end(), n); };
  // 10 m at 6 m/s: the capsule (radius 0.5) overlaps the zone (x 4..6) from x 3.5 to 6.5.
  int frames = 0;
  // 120 moves of 0.1 m end at x = 12, far past the 6.5 where the overlap ends, so the exit falls
  // within the loop.
  for (; frames < 120; ++frames) {
    cc->move({0.1f, 0, 0});
    tw.stepFrames(1);
  }
  ASSERT_GE(notices.size(), 4u);
  EXPECT_EQ(notices[0], "walker:enter:zone");
  EXPECT_EQ(notices[1], "zone:enter:walker");
  EXPECT_EQ(notices[notices.size() - 2], "walker:exit:zone");
  EXPECT_EQ(notices.back(), "zone:exit:walker");
  EXPECT_EQ(framesOf("walker:enter:zone"), 1);
  EXPECT_EQ(framesOf("walker:exit:zone"), 1);
  // Overlapping from x 3.5 to 6.5 is 30 moves of 0.1 m: one enter frame, then stays.
  EXPECT_NEAR(double(framesOf("walker:stay:zone")), 30, 1);
  EXPECT_EQ(framesOf("walker:stay:zone"), framesOf("zone:stay:walker"));

  // Back inside, then the zone is switched off: the pair ends with an exit.
  notices.clear();
  cc->object().transform.setPosition({5, 1, 0});
  // The first frame brings the enter and the second the stay; the frame of an enter has no stay of
  // its own.
  tw.stepFrames(2);
  zone->setEnabled(false);
  tw.stepFrames(2);
  EXPECT_EQ(notices, (std::vector<std::string>{"walker:enter:zone", "zone:enter:walker", "walker:stay:zone",
                                               "zone:stay:walker", "walker:exit:zone", "zone:exit:walker"}));

  // Stepping from one zone straight into the next: the exit comes before the enter.
  zone->setEnabled(true);
  auto* next = place<BoxCollider>(tw, {8, 1, 0}, "next");
  next->isTrigger = true;
  // The walker is still at x = 5, so this frame enters the zone again. Clearing the list
  // afterwards leaves only the notices of the step to the next zone.
  tw.stepFrames(1);
  notices.clear();
  cc->object().transform.setPosition({8, 1, 0});
  tw.stepFrames(1);
  // The next zone has no recorder, so its side of the enter does not appear.
  EXPECT_EQ(notices, (std::vector<std::string>{"walker:exit:zone", "zone:exit:walker", "walker:enter:next"}));
  next->setEnabled(false);
  cc->object().transform.setPosition({5, 1, 0});
  tw.stepFrames(1);

  // A destroyed side ends its pairs silently; a falling body's collider also meets triggers.
  zone->setEnabled(true);
  tw.stepFrames(1);
  tw->destroy(&cc->object());
  tw.stepFrames(1);  // still overlapping until the sweep at the end of this frame
  // Cleared only after the frame in which the destroyed walker still overlapped, so what follows
  // shows that no exit is sent for it.
  notices.clear();
  tw.stepFrames(2);
  EXPECT_TRUE(notices.empty());
  SceneObject* ball = tw->createObject("ball");
  ball->transform.localPosition = {5, 4, 0};
  ball->addComponent<SphereCollider>()->radius = 0.2f;
  ball->addComponent<Rigidbody>();
  tw.stepSeconds(2);
  ASSERT_FALSE(notices.empty());
  // The ball carries no recorder, so the zone's notice comes first. The ball comes to rest at y =
  // 0.2, inside the zone's 0 to 2.
  EXPECT_EQ(notices[0], "zone:enter:ball");
  EXPECT_EQ(std::count(notices.begin(), notices.end(), "zone:exit:ball"), 0) << "it rests inside the zone";
}

}  // namespace
}  // namespace valkor
