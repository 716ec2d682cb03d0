/*
 * Drives navigation agents frame by frame through a test world and checks how they travel. One
 * test walks an agent straight to a goal, with and without a character controller, and follows its
 * distance, speed and facing on the way. The other gives the world a query that bends the route at
 * a fixed corner, so the agent's path comes from that query until a null one brings the straight
 * line back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/navigation.h"
#include "engine/physics.h"
#include "support/test_world.h"

namespace valkor {
namespace {

vec3 flat(vec3 v) { return {v.x, 0, v.z}; }

// Paths that turn at one corner, and a mesh that ends at x = 100.
class CornerQuery final : public NavMeshQuery {
 public:
  vec3 corner{};
  bool samplePosition(vec3 p, float, vec3& out) const override {
    // NaN passes this line, since NaN > 100 is false, so the refusal of a NaN destination checked
    // below has to come from outside this query.
    if (p.x > 100) return false;  // off the mesh
    out = p;
    return true;
  }
  bool path(vec3 from, vec3 to, std::vector<vec3>& corners) const override {
    corners = {from, corner, to};
    return true;
  }
};

TEST(Navigation, AgentsReachTheirDestinationWithinStoppingDistance) {
  struct Case {
    const char* name;
    bool controller;
    float stoppingDistance;
    bool braking = true;
  };
  for (const Case& c : std::vector<Case>{{"moved directly", false, 0},
                                         {"moved directly, stopping short", false, 1.5f},
                                         {"moved directly without braking", false, 1.23f, false},
                                         {"through a controller", true, 0},
                                         {"through a controller, stopping short", true, 1.5f}}) {
    test::TestWorld tw;
    tw->createObject("ground")->addComponent<GroundCollider>();
    SceneObject* o = tw->createObject("agent");
    if (c.controller) {
      // The agent starts half a metre up and has to fall while it walks. The raised centre puts
      // the object's position at the capsule's feet, hence the final y of 0.
      o->transform.localPosition = {0, 0.5f, 0};
      o->addComponent<CharacterController>()->center = {0, 1, 0};
    }
    auto* agent = o->addComponent<NavAgent>();
    agent->speed = 4;
    agent->stoppingDistance = c.stoppingDistance;
    agent->autoBraking = c.braking;
    const vec3 goal{6, 0, 8};
    ASSERT_TRUE(agent->setDestination(goal)) << c.name;
    EXPECT_TRUE(agent->hasPath());
    // The flat length is sqrt(6² + 8²) = 10. The controller cases start 0.5 m up, where a length
    // that counted height would be 10.0125 and fail.
    EXPECT_NEAR(agent->remainingDistance(), 10, 1e-4f) << c.name;

    float fastest = 0, lastRemaining = agent->remainingDistance();
    bool shrinking = true;
    vec3 before = o->transform.position();
    // 300 frames are 5 s. Reaching 4 m/s at 8 m/s² takes 0.5 s and 1 m, so even with braking the
    // 10 m take about 3 s.
    for (int i = 0; i < 300; ++i) {
      tw.stepFrames(1);
      vec3 now = o->transform.position();
      fastest = std::max(fastest, flat(now - before).magnitude() * 60);
      before = now;
      shrinking = shrinking && agent->remainingDistance() <= lastRemaining + 1e-5f;
      if (i == 0) {
        EXPECT_NEAR(agent->velocity().magnitude(), 8 / 60.f, 1e-4f) << c.name << ": speeds up at 8 m/s²";
      }
      lastRemaining = agent->remainingDistance();
    }
    vec3 end = o->transform.position();
    float left = flat(goal - end).magnitude();
    EXPECT_TRUE(agent->arrived()) << c.name;
    EXPECT_LE(left, c.stoppingDistance + 1e-3f) << c.name;
    // Without braking a full frame's step is 4 / 60 = 0.067 m, far more than these 5 mm, so the
    // last step has to be cut short.
    EXPECT_GE(left, c.stoppingDistance - 5e-3f) << c.name << ": stops at the distance, not beyond";
    EXPECT_LE(fastest, 4.001f) << c.name;
    EXPECT_TRUE(shrinking) << c.name;
    EXPECT_EQ(agent->velocity(), vec3{}) << c.name;
    EXPECT_NEAR(o->transform.eulerAngles().y, std::atan2(6.f, 8.f) * kRad2Deg, 0.5f) << c.name << ": faces its way";
    if (c.controller) {
      EXPECT_NEAR(end.y, 0, 1e-3f) << c.name << ": fell to the ground and walked on it";
    }
  }
}

TEST(Navigation, TheWorldsQueryMakesThePath) {
  test::TestWorld tw;
  auto query = std::make_unique<CornerQuery>();
  // The corner is set before the query is moved into the world, after which this pointer is empty.
  query->corner = {0, 0, 5};
  setNavMeshQuery(tw.world(), std::move(query));
  auto* agent = tw->createObject("agent")->addComponent<NavAgent>();
  agent->speed = 5;
  // One frame at this rate gains 16.7 m/s, so the agent has its full 5 m/s from the first frame.
  // 60 frames of 5 / 60 m then end on the corner, where the check after each frame can see it.
  agent->acceleration = 1000;

  EXPECT_FALSE(agent->setDestination({200, 0, 0})) << "off the mesh";
  EXPECT_FALSE(agent->hasPath());
  EXPECT_FALSE(agent->setDestination({std::nanf(""), 0, 0}));
  ASSERT_TRUE(agent->setDestination({5, 0, 5}));
  EXPECT_EQ(agent->corners().size(), 3u);
  EXPECT_NEAR(agent->remainingDistance(), 10, 1e-4f);
  bool passedCorner = false;
  for (int i = 0; i < 240; ++i) {
    tw.stepFrames(1);
    passedCorner = passedCorner || distance(agent->object().transform.position(), {0, 0, 5}) < 1e-3f;
  }
  EXPECT_TRUE(passedCorner);
  EXPECT_NEAR(distance(agent->object().transform.position(), {5, 0, 5}), 0, 1e-3f);

  // Stopped agents keep their path; a reset or a warp drops it.
  ASSERT_TRUE(agent->setDestination({0, 0, 0}));
  agent->isStopped = true;
  tw.stepFrames(30);
  EXPECT_NEAR(distance(agent->object().transform.position(), {5, 0, 5}), 0, 1e-3f);
  EXPECT_TRUE(agent->hasPath());
  agent->warp({1, 0, 1});
  EXPECT_FALSE(agent->hasPath());
  EXPECT_EQ(agent->object().transform.position(), (vec3{1, 0, 1}));

  setNavMeshQuery(tw.world(), nullptr);
  std::vector<vec3> corners;
  EXPECT_TRUE(navMeshQuery(tw.world()).path({0, 0, 0}, {1, 2, 3}, corners));
  EXPECT_EQ(corners, (std::vector<vec3>{{0, 0, 0}, {1, 2, 3}})) << "the straight line again";
}

}  // namespace
}  // namespace valkor
