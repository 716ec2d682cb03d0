/*
 * Checks the animator, audio source, renderer and the colliders beside it by what they record and
 * report back. Each test builds its own world, attaches components to an object, calls them, and
 * in most cases steps the world so that clocks move and due events run. It then compares the write
 * log, call log, property values or received events with expected ones. Steps run at 60 frames per
 * second, which is why the expected times are frame counts divided by 60.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animator.h"
#include "engine/audio.h"
#include "engine/audio_source.h"
#include "engine/physics.h"
#include "engine/renderer.h"
#include "support/test_world.h"

namespace valkor {
namespace {

// Notes the animator events its object receives, with the game time.
class EventSink : public Component {
  VALKOR_COMPONENT(EventSink, Component)

 public:
  // Kept in order of arrival, so that a test can check which of two events due at the same time
  // came first.
  std::vector<std::pair<std::string, double>> got;
  bool again = false;  // Step adds itself again at no delay
  void Footstep() { got.emplace_back("Footstep", world().time().time); }
  void ReloadDone() { got.emplace_back("ReloadDone", world().time().time); }
  void Step() {
    got.emplace_back("Step", world().time().time);
    // Runs while the animator is delivering an event, so its list of events grows in the middle of
    // delivery. The object must hold an Animator, as the pointer is not tested.
    if (again) getComponent<Animator>()->addEvent(0, "Step");
  }
  // Events are added by text, so each handler is tied here to the same string that the tests pass
  // to addEvent.
  static void describe(Ops<EventSink>& ops) {
    ops.message("Footstep", &EventSink::Footstep);
    ops.message("ReloadDone", &EventSink::ReloadDone);
    ops.message("Step", &EventSink::Step);
  }
};

using Kind = AnimatorWrite::Kind;

TEST(Animator, RecordsChangingWritesWithGameTime) {
  test::TestWorld tw;
  auto* a = tw->createObject("hero")->addComponent<Animator>();
  // Moves the clock off zero, so that the first writes carry 6 / 60 = 0.1 s and a missing time
  // stamp would show.
  tw.stepFrames(6);
  a->setFloat("Velocity", 2.5f);
  a->setFloat("Velocity", 2.5f);  // unchanged: not logged
  a->setInt("Shoot_Type", 3);
  a->setBool("Grounded", true);
  a->setTrigger("Shoot");
  a->setTrigger("Shoot");  // every trigger counts
  tw.stepFrames(6);
  a->resetTrigger("Shoot");
  a->play("Reload");

  // One row for each logged write, with its value as a number whatever the kind: true and a set
  // trigger are 1, a reset trigger and a played state are 0. For Play the parameter holds the name
  // of the state.
  struct Expect {
    Kind kind;
    const char* parameter;
    double value;
    int frame;
  };
  std::vector<Expect> expected = {{Kind::Float, "Velocity", 2.5, 6}, {Kind::Int, "Shoot_Type", 3, 6},
                                  {Kind::Bool, "Grounded", 1, 6},    {Kind::Trigger, "Shoot", 1, 6},
                                  {Kind::Trigger, "Shoot", 1, 6},    {Kind::ResetTrigger, "Shoot", 0, 12},
                                  {Kind::Play, "Reload", 0, 12}};
  auto log = a->writeLog();
  // Stops the test on a different size, since the loop indexes both lists by the length of the
  // log.
  ASSERT_EQ(log.size(), expected.size());
  for (size_t i = 0; i < log.size(); ++i) {
    EXPECT_EQ(log[i].kind, expected[i].kind) << i;
    EXPECT_EQ(log[i].parameter, expected[i].parameter) << i;
    EXPECT_EQ(log[i].value, expected[i].value) << i;
    EXPECT_NEAR(log[i].time, expected[i].frame / 60.0, 1e-9) << i;
  }
  EXPECT_EQ(a->getInt("Shoot_Type"), 3);
  EXPECT_FLOAT_EQ(a->getFloat("Velocity"), 2.5f);
  EXPECT_TRUE(a->getBool("Grounded"));
  // Two sets followed by one reset leave the trigger clear: the log counts each set, but the
  // trigger itself is only on or off.
  EXPECT_FALSE(a->getTrigger("Shoot"));
  EXPECT_FALSE(a->getBool("Missing"));
  EXPECT_EQ(a->currentState(), "Reload");
  // Shoot was written three times, and the newest of these writes is the reset.
  EXPECT_EQ(a->lastWrite("Shoot")->kind, Kind::ResetTrigger);

  // The log keeps the newest entries only.
  a->logCapacity = 3;
  // The values 0 to 9 are written in turn. With room for three entries, 7, 8 and 9 remain, the
  // oldest in front.
  for (int i = 0; i < 10; ++i) a->setInt("BodyState", i);
  log = a->writeLog();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log.front().value, 7);
  EXPECT_EQ(log.back().value, 9);
}

TEST(Animator, CopiesKeepControllerAndParametersOnly) {
  test::TestWorld tw;
  SceneObject* proto = tw->createTemplate("Hero");
  auto* a = proto->addComponent<Animator>();
  a->controller = "HeroRifle";
  a->setInt("Shoot_Type", 2);
  SceneObject* copy = tw->instantiate(*proto);
  auto* b = copy->getComponent<Animator>();
  EXPECT_EQ(b->controller, "HeroRifle");
  // The parameter arrives with its value, yet the write that set it on the template is not in the
  // copy's log.
  EXPECT_EQ(b->getInt("Shoot_Type"), 2);
  EXPECT_TRUE(b->writeLog().empty());
}

TEST(Animator, TimedEventsReachTheObjectsComponents) {
  test::TestWorld tw;
  SceneObject* o = tw->createObject("hero");
  auto* a = o->addComponent<Animator>();
  auto* sink = o->addComponent<EventSink>();
  tw.stepFrames(1);  // started: events count from here
  // The sink notes absolute game time, so the delays are measured from this moment.
  const double t0 = tw->time().time;
  // Added out of time order on purpose: delivery has to follow the due times, and the order of
  // adding decides only between the two events at 0.5.
  a->addEvent(0.5, "ReloadDone");
  a->addEvent(0.25, "Footstep");
  a->addEvent(0.5, "Footstep");  // same time: after ReloadDone
  tw.stepSeconds(0.2);
  EXPECT_TRUE(sink->got.empty());
  // Brings the total to 0.7 s, past both due times.
  tw.stepSeconds(0.5);
  ASSERT_EQ(sink->got.size(), 3u);
  EXPECT_EQ(sink->got[0].first, "Footstep");
  // Events run on frames, so one may come up to a frame, 1/60 s, after its due time; the tiny
  // extra allows for rounding.
  EXPECT_NEAR(sink->got[0].second - t0, 0.25, 1.0 / 60 + 1e-9);
  EXPECT_EQ(sink->got[1].first, "ReloadDone");
  EXPECT_EQ(sink->got[2].first, "Footstep");
  EXPECT_NEAR(sink->got[1].second - t0, 0.5, 1.0 / 60 + 1e-9);

  // A disabled animator holds its clock; speed scales it.
  sink->got.clear();
  a->addEvent(0.5, "Footstep");
  a->setEnabled(false);
  // Twice the delay passes while the animator is disabled, so an event that came now would prove
  // that its clock still ran.
  tw.stepSeconds(1);
  EXPECT_TRUE(sink->got.empty());
  a->setEnabled(true);
  a->speed = 2;
  // At speed 2 this is 0.4 s on the animator's clock, short of 0.5; the next 0.1 s takes it to 0.6
  // and the event runs.
  tw.stepSeconds(0.2);
  EXPECT_TRUE(sink->got.empty());
  tw.stepSeconds(0.1);
  EXPECT_EQ(sink->got.size(), 1u);

  // An event that adds itself again runs once a frame, never in a loop.
  sink->got.clear();
  sink->again = true;
  a->addEvent(0, "Step");
  // Each Step adds the next one with no delay, but that one waits for the following frame, so five
  // frames give exactly five calls.
  tw.stepFrames(5);
  EXPECT_EQ(sink->got.size(), 5u);
}

TEST(AudioSource, LogsCallsAtTheMasterVolume) {
  test::TestWorld tw;
  // The length decides when playing ends: with 1.5 s the source still plays after 1 s and has
  // finished after 1.6 s.
  audioClips(tw.world()).setLength("reload", 1.5);
  auto* s = tw->createObject("gun")->addComponent<AudioSource>();
  s->clip = "reload";
  s->volume = 0.8f;
  audio(tw.world()).masterVolume = 0.5f;
  tw.stepFrames(3);
  s->play();
  // The scale multiplies the source's own volume: 0.5 * 0.8 = 0.4, and the master volume of 0.5
  // then leaves 0.2 to be heard.
  s->playOneShot("pain2", 0.5f);
  EXPECT_TRUE(s->isPlaying());
  tw.stepSeconds(1);
  EXPECT_TRUE(s->isPlaying());
  tw.stepSeconds(0.6);
  EXPECT_FALSE(s->isPlaying()) << "the clip is over";

  // A master volume of zero silences the source without stopping it: the call is still logged at
  // 0.8, with 0 heard, and isPlaying stays true.
  audio(tw.world()).masterVolume = 0;
  s->clip = "music";  // length unknown: plays until stopped
  s->loop = true;
  s->play();
  tw.stepSeconds(10);
  EXPECT_TRUE(s->isPlaying());
  s->stop();
  EXPECT_FALSE(s->isPlaying());
  s->setEnabled(false);
  s->playOneShot("pain1");  // a disabled source plays nothing

  // The volume is taken before the master volume is applied, and heard is what is left after it.
  struct Expect {
    AudioCall::Kind kind;
    const char* clip;
    float volume, heard;
  };
  std::vector<Expect> expected = {{AudioCall::Kind::Play, "reload", 0.8f, 0.4f},
                                  {AudioCall::Kind::OneShot, "pain2", 0.4f, 0.2f},
                                  {AudioCall::Kind::Play, "music", 0.8f, 0},
                                  {AudioCall::Kind::Stop, "music", 0, 0}};
  auto log = s->callLog();
  ASSERT_EQ(log.size(), expected.size());
  for (size_t i = 0; i < log.size(); ++i) {
    EXPECT_EQ(log[i].kind, expected[i].kind) << i;
    EXPECT_EQ(log[i].clip, expected[i].clip) << i;
    EXPECT_FLOAT_EQ(log[i].volume, expected[i].volume) << i;
    EXPECT_FLOAT_EQ(log[i].heard, expected[i].heard) << i;
  }
  EXPECT_NEAR(log[0].time, 3 / 60.0, 1e-9);

  // The log keeps the newest calls only.
  s->setEnabled(true);
  audio(tw.world()).masterVolume = 0.5f;
  s->logCapacity = 2;
  for (const char* clip : {"a", "b", "c"}) s->playOneShot(clip);
  log = s->callLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].clip, "b");
  EXPECT_EQ(log[1].clip, "c");
  // The source's volume is still 0.8, so without a scale of its own the one-shot is heard at 0.8 *
  // 0.5 = 0.4.
  EXPECT_FLOAT_EQ(log[1].heard, 0.4f);
}

TEST(Renderer, MaterialPropertiesAndSwitchingATreeOff) {
  test::TestWorld tw;
  SceneObject* root = tw->createObject("hero");
  auto* body = root->addComponent<Renderer>();
  body->material = "Skin";
  body->setFloat("_Glossiness", 0.3f);
  body->setColor("_Color", {1, 0, 0, 1});
  body->setTexture("_MainTex", "hero_diffuse");
  body->setFloat("_Color", 2);  // a name set again takes the new kind
  EXPECT_FLOAT_EQ(body->getFloat("_Glossiness"), 0.3f);
  EXPECT_EQ(body->getTexture("_MainTex"), "hero_diffuse");
  EXPECT_FLOAT_EQ(body->getFloat("_Color"), 2);
  // The name now holds a float, so asking for a color gives the fallback and not the red set
  // earlier.
  EXPECT_EQ(body->getColor("_Color", Color::white(0)), Color::white(0));
  EXPECT_EQ(body->getTexture("_Missing", "none"), "none");
  // Four sets under three names: the second _Color replaced the first instead of adding an entry.
  EXPECT_EQ(body->properties().size(), 3u);

  SceneObject* head = tw->createObject("head", root);
  auto* hat = head->addComponent<Renderer>();
  head->addComponent<SphereCollider>();
  head->transform.localPosition = {0, 2, 0};
  RaycastHit hit;
  // The ray falls from height 10 onto the sphere at height 2. This hit shows that the later miss
  // comes from switching the collider off and not from a badly aimed ray.
  ASSERT_TRUE(physics(tw.world()).raycast({0, 10, 0}, {0, -1, 0}, hit));
  // The search covers the root's own components as well as those of its children, so body is
  // switched off along with hat.
  for (Renderer* r : root->getComponentsInChildren<Renderer>(true)) r->setEnabled(false);
  for (Collider* c : root->getComponentsInChildren<Collider>(true)) c->setEnabled(false);
  EXPECT_FALSE(body->enabled());
  EXPECT_FALSE(hat->enabled());
  EXPECT_FALSE(physics(tw.world()).raycast({0, 10, 0}, {0, -1, 0}, hit)) << "its colliders are gone";
}

}  // namespace
}  // namespace valkor
