/*
 * Checks when a world calls the hooks of its components and what becomes of objects, references,
 * messages and scenes around those calls. Probe components write each hook into a journal, and the
 * tests compare the journal's lines before and after stepping frames. Creation hooks run at once
 * or at the end of a batch, while start, destruction and scene loads wait for a step. Where a test
 * needs the creation hooks recorded, it therefore adds the probe within a batch and sets the
 * journal before the batch closes. Further tests cover template copies, searches, transforms and
 * the ambient world.
 */
#include <gtest/gtest.h>

#include "support/test_world.h"

namespace valkor {
namespace {

// Records every hook it receives into a shared journal.
struct Journal {
  std::vector<std::string> lines;
  // Lines read "who.what" and stand in the order of the calls, so comparing the whole list checks
  // the order of hooks as well as their number.
  void add(const std::string& who, const char* what) { lines.push_back(who + "." + what); }
};

class Probe : public Component {
  VALKOR_COMPONENT(Probe, Component)

 public:
  Journal* journal = nullptr;  // hooks before it is set go unrecorded
  std::string label = "probe";
  int field = 0;
  // Starts at -1, a value no test gives to `field`, so a start that never ran can be told from one
  // that saw 0.
  int fieldSeenAtStart = -1;
  // This Ref and the next let the template test check references to an object and to a component
  // separately.
  Ref<SceneObject> other;
  Ref<Probe> sibling;

  void log(const std::string& who, const char* what) {
    if (journal) journal->add(who, what);
  }
  void onCreate() override { log(label, "create"); }
  void onEnable() override { log(label, "enable"); }
  void onStart() override {
    fieldSeenAtStart = field;
    log(label, "start");
  }
  void onFrame() override { log(label, "frame"); }
  void onLateFrame() override { log(label, "late"); }
  void onDisable() override { log(label, "disable"); }
  void onDestroy() override { log(label, "destroy"); }

  void Ping() { log(label, "ping"); }
  // The temporary string lives until the end of the full expression, and the journal makes its own
  // copy before that, so passing c_str() on is fine.
  void Take(std::string s) { log(label, ("take:" + s).c_str()); }
  // Gives the operations the names by which sendMessage finds them. The parameter type of the
  // registered method decides which arguments are accepted.
  static void describe(Ops<Probe>& ops) {
    ops.message("Ping", &Probe::Ping);
    ops.message("Take", &Probe::Take);
  }
};

class ProbeChild : public Probe {
  VALKOR_COMPONENT(ProbeChild, Probe)

 public:
  void Ping2() { log(label, "ping2"); }
  // Names only its own operation; those of Probe are reached as well without being listed again.
  static void describe(Ops<ProbeChild>& ops) { ops.message("Ping2", &ProbeChild::Ping2); }
};

class Still : public Component {
  VALKOR_COMPONENT(Still, Component)

 public:
  // Overrides a hook, but not one that runs each frame, so the frame passes may leave the class
  // out.
  void onStart() override {}
};

class LateOnly : public Component {
  VALKOR_COMPONENT(LateOnly, Component)

 public:
  int late = 0;
  void onLateFrame() override { ++late; }
};

// Overrides nothing itself. A check that looked only at the class's own methods would wrongly skip
// it.
class LateOnlyChild : public LateOnly {
  VALKOR_COMPONENT(LateOnlyChild, LateOnly)
};

TEST(Lifecycle, FramePassesSkipOnlyClassesThatOverrideNoFrameHook) {
  test::TestWorld w;
  SceneObject* o = w->createObject("o");
  EXPECT_FALSE(o->addComponent<Still>()->takesFrameHooks());
  auto* late = o->addComponent<LateOnly>();
  auto* child = o->addComponent<LateOnlyChild>();
  EXPECT_TRUE(late->takesFrameHooks());
  EXPECT_TRUE(child->takesFrameHooks()) << "an inherited override counts";
  EXPECT_TRUE(o->addComponent<ProbeChild>()->takesFrameHooks());
  w.stepFrames(3);
  // Three steps give three calls: the frame in which a component starts already counts as a full
  // one.
  EXPECT_EQ(late->late, 3);
  EXPECT_EQ(child->late, 3);
}

// A system that counts its end-of-frame calls; one that, in its first inbox phase, adds many of
// them (more than the list's room, so that it grows while the phase walks it).
struct CountingSystem : WorldSystem {
  // Shared by all the counting systems and owned by the test, whereas `inbox` counts for one
  // system alone.
  int* frames;
  int inbox = 0;
  explicit CountingSystem(int* f) : frames(f) {}
  void onInbox() override { ++inbox; }
  void onEndOfFrame() override { ++*frames; }
};
struct AddingSystem : WorldSystem {
  World& world;
  int* frames;
  // Limits the adding to the first inbox phase; without it each frame would bring another 64
  // systems and the expected totals would not hold.
  bool added = false;
  AddingSystem(World& w, int* f) : world(w), frames(f) {}
  void onInbox() override {
    if (added) return;
    added = true;
    // Growing the list moves its elements, so a walk that kept an iterator or a reference across
    // onInbox would read freed memory.
    for (int i = 0; i < 64; ++i) world.addSystem<CountingSystem>(frames);
  }
};

TEST(Lifecycle, ASystemAddedWhileAPhaseRunsJoinsTheFrame) {
  test::TestWorld w;
  int frames = 0;
  w->addSystem<AddingSystem>(w.world(), &frames);
  w.stepFrames(1);
  auto* last = w->system<CountingSystem>();
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->inbox, 1) << "an added system joins the phase that added it";
  w.stepFrames(1);
  // All 64 also saw the end of the very frame that added them, so two steps give 64 + 64 = 128.
  EXPECT_EQ(frames, 2 * 64) << "and every later phase of its frames";
}

TEST(Lifecycle, CreateAndEnableAtOnceStartAfterTheCallerReturns) {
  Journal j, j2;  // outlive the world, whose teardown still reports
  test::TestWorld tw;
  SceneObject* o = tw->createObject("a");
  auto* p = o->addComponent<Probe>();
  p->journal = &j;  // set after addComponent: outside a batch the hooks already ran
  // Create and enable ran inside addComponent, when the journal was still null, so they left no
  // line.
  EXPECT_TRUE(j.lines.empty());

  SceneObject* b;
  {
    // Holds the hooks back until this scope closes, which leaves time to set the fields they read.
    auto batch = tw->batch();
    b = tw->createObject("b");
    auto* q = b->addComponent<Probe>();
    q->journal = &j2;
    q->label = "b";
    q->field = 7;
    EXPECT_TRUE(j2.lines.empty()) << "hooks wait for the batch";
  }
  // The closing brace alone released both hooks; no frame has been stepped yet.
  EXPECT_EQ(j2.lines, (std::vector<std::string>{"b.create", "b.enable"}));
  tw.stepFrames(1);
  // A single step brings the start and then that same frame's passes.
  EXPECT_EQ(j2.lines, (std::vector<std::string>{"b.create", "b.enable", "b.start", "b.frame", "b.late"}));
  EXPECT_EQ(b->getComponent<Probe>()->fieldSeenAtStart, 7) << "start sees fields set by the creator";
}

TEST(Lifecycle, DestructionHappensInTheSweepAndRefsTurnFalse) {
  Journal j;  // outlives the world, whose teardown still reports
  test::TestWorld tw;
  SceneObject* o;
  Probe* p;
  {
    auto batch = tw->batch();
    o = tw->createObject("victim");
    p = o->addComponent<Probe>();
    p->journal = &j;
    SceneObject* child = tw->createObject("child", o);
    auto* c = child->addComponent<Probe>();
    c->journal = &j;
    c->label = "child";
  }
  // Taken while both are alive. The raw pointers `o` and `p` must not be followed once the sweep
  // has run; the Refs can still be asked.
  Ref<SceneObject> ref(o);
  Ref<Probe> pref(p);
  tw.stepFrames(1);
  // Drops the lines of creation and of the first frame, so that the positions below concern the
  // destruction.
  j.lines.clear();

  // Destroy during a frame: the object stays readable for the rest of the frame.
  class Killer : public Component {
    VALKOR_COMPONENT(Killer, Component)
   public:
    Ref<SceneObject> target;
    bool stillReadable = false;
    void onFrame() override {
      // Holds for a target not yet set and for one already gone, since a Ref to a destroyed object
      // is false too.
      if (!target) return;
      world().destroy(target.get());
      // Read straight after the call to destroy: the object is only marked by then, so its Ref is
      // still true and its name intact.
      stillReadable = bool(target) && target->name == "victim";
    }
  };
  auto* k = tw->createObject("killer")->addComponent<Killer>();
  k->target = ref;
  tw.stepFrames(1);  // the killer starts and acts in the same frame
  EXPECT_TRUE(k->stillReadable);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(pref);
  // Only the parent was destroyed by name; the child goes with it.
  EXPECT_EQ(tw->find("child"), nullptr);
  // Parent then child, disable before destroy.
  auto& l = j.lines;
  // Gives the index of a line, or the size of the list if it is absent, so a missing left-hand
  // line fails the comparisons below.
  auto pos = [&](const std::string& s) { return std::find(l.begin(), l.end(), s) - l.begin(); };
  EXPECT_LT(pos("probe.disable"), pos("probe.destroy"));
  // The child is disabled before its parent gets destroy, so the whole tree is disabled first and
  // only then destroyed from the top down.
  EXPECT_LT(pos("child.disable"), pos("probe.destroy"));
  EXPECT_LT(pos("probe.destroy"), pos("child.destroy"));
  EXPECT_EQ(std::count(l.begin(), l.end(), "probe.destroy"), 1);
}

TEST(Lifecycle, DelayedDestroyAndRefsToReusedSlotsStayFalse) {
  test::TestWorld tw;
  SceneObject* o = tw->createObject("later");
  Ref<SceneObject> ref(o);
  tw->destroy(o, 0.5);
  // At 0.4 of the 0.5 seconds the object must still be there; the next step brings the total to
  // 0.6 and past the delay.
  tw.stepSeconds(0.4);
  EXPECT_TRUE(ref);
  tw.stepSeconds(0.2);
  EXPECT_FALSE(ref);
  // The freed slot is reused by the next object; the old Ref must not see it.
  SceneObject* fresh = tw->createObject("fresh");
  EXPECT_FALSE(ref);
  // Shows that the false result above comes from the old Ref, not from an object that no Ref could
  // see.
  EXPECT_TRUE(Ref<SceneObject>(fresh));
}

TEST(Lifecycle, DeactivationDisablesAndReactivationEnablesWithoutSecondStart) {
  Journal j;  // outlives the world, whose teardown still reports
  test::TestWorld tw;
  SceneObject* o = tw->createObject("o");
  {
    // The journal has to be in place before create and enable run, or they would go unrecorded.
    auto batch = tw->batch();
    o->addComponent<Probe>()->journal = &j;
  }
  tw.stepFrames(1);
  j.lines.clear();
  o->setActive(false);
  tw.stepFrames(1);
  o->setActive(true);
  tw.stepFrames(1);
  // The inactive frame left nothing between disable and enable, and neither create nor start came
  // a second time.
  EXPECT_EQ(j.lines, (std::vector<std::string>{"probe.disable", "probe.enable", "probe.frame", "probe.late"}));
}

TEST(Lifecycle, InactiveObjectIsCreatedOnlyWhenFirstActivated) {
  Journal j;  // outlives the world, whose teardown still reports
  test::TestWorld tw;
  SceneObject* o;
  {
    auto batch = tw->batch();
    o = tw->createObject("sleeper");
    // Set before the batch closes, while the creation hooks are still pending, so they are
    // withheld instead of run.
    o->setActive(false);
    o->addComponent<Probe>()->journal = &j;
  }
  tw.stepFrames(2);
  EXPECT_TRUE(j.lines.empty());
  o->setActive(true);
  // Activation runs both at once, without a step; start would follow in the next frame.
  EXPECT_EQ(j.lines, (std::vector<std::string>{"probe.create", "probe.enable"}));
}

TEST(Templates, InstantiateCopiesFieldsAndRemapsRefsInsideTheTree) {
  Journal j;  // outlives the world, whose teardown still reports
  test::TestWorld tw;
  SceneObject* outside = tw->createObject("outside");
  // What is created under a template belongs to it, so the lid below is part of the prototype too.
  SceneObject* proto = tw->createTemplate("Crate");
  proto->tag = "Loot";
  SceneObject* lid = tw->createObject("Lid", proto);
  auto* pp = proto->addComponent<Probe>();
  pp->journal = &j;
  pp->field = 42;
  // Points inside the tree, so a copy must swap it for its own lid. The later Ref to `outside` has
  // no counterpart in the copy and must be kept as it is.
  pp->other = lid;
  auto* lp = lid->addComponent<Probe>();
  lp->journal = &j;
  lp->label = "lid";
  pp->sibling = lp;
  // A second probe on the same object; the order of adding decides that it becomes probes[1] in
  // the copy.
  auto* op = proto->addComponent<Probe>();
  op->journal = &j;
  op->label = "outer";
  op->other = outside;
  EXPECT_TRUE(j.lines.empty()) << "templates get no hooks";
  EXPECT_EQ(tw->find("Crate"), nullptr) << "templates are never found";

  // The journal pointers and labels are copied like other fields, so the copies report to the same
  // journal under the same names.
  SceneObject* inst = tw->instantiate(*proto, {1, 2, 3}, quat::identity());
  EXPECT_EQ(inst->templateName(), "Crate");
  EXPECT_EQ(inst->tag, "Loot");
  EXPECT_EQ(inst->transform.position(), (vec3{1, 2, 3}));
  auto probes = inst->getComponents<Probe>();
  // Fatal on a mismatch, because the lines below index into the list.
  ASSERT_EQ(probes.size(), 2u);
  EXPECT_EQ(probes[0]->field, 42);
  ASSERT_TRUE(probes[0]->other);
  EXPECT_NE(probes[0]->other.get(), lid) << "Ref into the tree points at the copy";
  EXPECT_EQ(probes[0]->other->parent(), inst);
  EXPECT_EQ(probes[0]->sibling.get(), inst->children()[0]->getComponent<Probe>());
  EXPECT_EQ(probes[1]->other.get(), outside) << "Ref out of the tree stays";
  // All of the tree exists before the first onCreate.
  EXPECT_EQ(j.lines, (std::vector<std::string>{"probe.create", "probe.enable", "outer.create",
                                               "outer.enable", "lid.create", "lid.enable"}));
}

TEST(Messages, NamedOperationsReachEveryComponentWithTheRightArgument) {
  Journal j;  // outlives the world, whose teardown still reports
  test::TestWorld tw;
  SceneObject* o = tw->createObject("o");
  o->addComponent<Probe>()->journal = &j;
  auto* c = o->addComponent<ProbeChild>();
  c->journal = &j;
  c->label = "child";
  j.lines.clear();
  // The return value counts the components that took the message, here the Probe and the
  // ProbeChild.
  EXPECT_EQ(o->sendMessage("Ping"), 2) << "derived classes keep their base's operations";
  EXPECT_EQ(o->sendMessage("Ping2"), 1);
  EXPECT_EQ(o->sendMessage("Nobody"), 0) << "no receiver required";
  EXPECT_EQ(o->sendMessage("Take", MessageArg(std::string("x"))), 2);
  const std::string byReference = "y";
  // The argument holds a reference wrapper instead of a string, and it has to fit a handler that
  // takes a std::string.
  EXPECT_EQ(o->sendMessage("Take", std::cref(byReference)), 2) << "an argument passed by reference";
  // An int does not fit Take. The call returns 0, logs the refusal and adds no line, which is why
  // the journal below holds seven.
  EXPECT_EQ(o->sendMessage("Take", MessageArg(5)), 0) << "a wrong argument type is refused";
  EXPECT_TRUE(tw.logged("argument does not fit"));
  // Each message visits the components in the order they were added before the next one is sent.
  EXPECT_EQ(j.lines, (std::vector<std::string>{"probe.ping", "child.ping", "child.ping2", "probe.take:x",
                                               "child.take:x", "probe.take:y", "child.take:y"}));
}

TEST(Messages, PostedMessagesArriveBetweenFrames) {
  Journal j;  // outlives the world, whose teardown still reports
  test::TestWorld tw;
  tw->createObject("Bridge")->addComponent<Probe>()->journal = &j;
  j.lines.clear();
  // The receiver is given by object name and looked up on delivery, so posting itself changes
  // nothing.
  tw->postMessage("Bridge", "Take", std::string("hello"));
  EXPECT_TRUE(j.lines.empty());
  tw.stepFrames(1);
  ASSERT_FALSE(j.lines.empty());
  // Only the first line is compared: the same step also starts the probe and runs its frame hooks,
  // and the message must come before them.
  EXPECT_EQ(j.lines[0], "probe.take:hello");
  tw->postMessage("Missing", "Take", std::string("x"));
  tw.stepFrames(1);
  EXPECT_TRUE(tw.logged("missing object"));
}

TEST(Finding, ByTypeNameAndTagInCreationOrderActiveOnly) {
  Journal j;  // outlives the world, whose teardown still reports
  test::TestWorld tw;
  SceneObject* a = tw->createObject("a");
  a->tag = "Player";
  SceneObject* b = tw->createObject("b");
  b->tag = "Player";
  // Shares its name with the first object, so that a search by name has to choose.
  SceneObject* c = tw->createObject("a");
  c->tag = "Player";
  for (auto* o : {a, b, c}) o->addComponent<Probe>()->journal = &j;
  EXPECT_EQ(tw->find("a"), a);
  EXPECT_EQ(tw->findObjectsWithTag("Player"), (std::vector<SceneObject*>{a, b, c}));
  a->setActive(false);
  // The first "a" is inactive now, so the search moves on to the next one of that name.
  EXPECT_EQ(tw->find("a"), c);
  auto probes = tw->findObjectsOfType<Probe>();
  ASSERT_EQ(probes.size(), 2u);
  EXPECT_EQ(&probes[0]->object(), b);
  // The argument lets inactive objects in: the two active ones and `a` make three.
  EXPECT_EQ(tw->findObjectsOfType<Probe>(true).size(), 3u);
}

TEST(Scenes, LoadReplacesSceneObjectsKeepsPersistentOnesAndNotifies) {
  Journal j;  // outlives the world, whose teardown still reports
  test::TestWorld tw;
  // The function runs when the load takes effect, not at registration, and fills the world given
  // to it.
  tw->registerScene("menu", [&](World& w) { w.createObject("MenuThing"); });
  tw->registerScene("level", [&](World& w) {
    auto* o = w.createObject("LevelThing");
    o->addComponent<Probe>()->journal = &j;
  });
  SceneObject* keeper = tw->createObject("Keeper");
  // Exempts the object from the clearing at a scene load; it is still the same object after both
  // loads.
  tw->dontDestroyOnLoad(keeper);
  std::vector<std::string> loaded;
  tw->subscribeSceneLoaded([&](const std::string& s) { loaded.push_back(s); });

  tw->loadScene("menu");
  EXPECT_EQ(tw->find("MenuThing"), nullptr) << "takes effect in the sweep";
  tw.stepFrames(1);
  EXPECT_NE(tw->find("MenuThing"), nullptr);

  auto op = tw->loadSceneAsync("level");
  EXPECT_FALSE(op->isDone);
  bool completed = false;
  // By the time the callbacks run, the load is already marked as done, so they may read its state.
  op->completed.push_back([&](SceneLoad& l) { completed = l.isDone; });
  tw.stepFrames(1);
  EXPECT_TRUE(op->isDone);
  EXPECT_TRUE(completed);
  EXPECT_EQ(tw->activeScene(), "level");
  EXPECT_EQ(tw->find("MenuThing"), nullptr);
  EXPECT_NE(tw->find("LevelThing"), nullptr);
  EXPECT_EQ(tw->find("Keeper"), keeper);
  EXPECT_EQ(loaded, (std::vector<std::string>{"menu", "level"}));
  // The level clock starts again with the load; otherwise it would still count from the menu.
  EXPECT_LT(tw->time().timeSinceLevelLoad, 0.05);

  tw->loadScene("nowhere");
  tw.stepFrames(1);
  EXPECT_TRUE(tw.logged("not registered"));
  // An unknown name leaves the active scene in place and only logs a message.
  EXPECT_EQ(tw->activeScene(), "level");
}

TEST(Transforms, ParentingLookAtAndWorldLocalConversions) {
  test::TestWorld tw;
  SceneObject* parent = tw->createObject("p");
  parent->transform.localPosition = {10, 0, 0};
  parent->transform.localRotation = quat::euler(0, 90, 0);
  SceneObject* child = tw->createObject("c", parent);
  child->transform.localPosition = {0, 0, 1};
  vec3 wp = child->transform.position();
  // Turned 90 degrees about y, the parent maps the child's local {0, 0, 1} to {1, 0, 0}. Added to
  // the parent's {10, 0, 0} this gives x = 11 and z = 0.
  EXPECT_NEAR(wp.x, 11, 1e-4);
  EXPECT_NEAR(wp.z, 0, 1e-4);
  // Keeping the world position means that the local one has to be rewritten from {0, 0, 1}.
  child->setParent(nullptr);
  EXPECT_NEAR(child->transform.position().x, 11, 1e-4) << "world position stays";

  SceneObject* eye = tw->createObject("eye");
  eye->transform.lookAt({0, 0, -5});
  vec3 f = eye->transform.forward();
  EXPECT_NEAR(f.z, -1, 1e-4);
  // From the origin towards negative z is half a turn about y.
  EXPECT_NEAR(eye->transform.eulerAngles().y, 180, 1e-2);
  EXPECT_EQ(parent->transform.find("c"), nullptr);

  // One walk up a deep, scaled and turned hierarchy gives bit for bit what the three calls give.
  SceneObject* level = nullptr;
  for (int i = 0; i < 5; ++i) {
    // Each object becomes the parent of the next, so after the loop `level` is the deepest of
    // five.
    level = tw->createObject("level", level);
    level->transform.localPosition = {float(i) * 1.3f, 0.7f, -float(i)};
    level->transform.localRotation = quat::euler(float(i) * 11, 37, float(i) * 5);
    level->transform.localScale = {1.1f, 0.9f + float(i) * 0.1f, 1};
  }
  // One object without a parent and one with four above it, so both a short and a long walk are
  // compared.
  for (SceneObject* o : {eye, level}) {
    vec3 p, s;
    quat r;
    o->transform.worldPose(p, r, s);
    // Compared exactly, not with a tolerance. Reordering the float operations in one of the two
    // ways could round differently and fail here.
    EXPECT_EQ(p, o->transform.position());
    EXPECT_TRUE(r == o->transform.rotation());
    EXPECT_EQ(s, o->transform.lossyScale());
  }
}

// ---- hooks of a dying object that change it ----

class Mark : public Component {
  VALKOR_COMPONENT(Mark, Component)

 public:
  // Static, so the counts cover the marks of every object and world, including those whose
  // components are already freed.
  static inline int created = 0, destroyed = 0;
  void onCreate() override { ++created; }
  void onDestroy() override { ++destroyed; }
};

enum class DyingEdit { AddComponentInDisable, AddComponentInDestroy, CreateChildInDestroy };

class Dier : public Component {
  VALKOR_COMPONENT(Dier, Component)

 public:
  // Assigned after addComponent returns. That is early enough, because only the disable and
  // destroy hooks read it.
  DyingEdit edit{};
  void onDisable() override {
    if (edit == DyingEdit::AddComponentInDisable) grow();
  }
  void onDestroy() override {
    if (edit == DyingEdit::AddComponentInDestroy) grow();
    // The new child hangs under an object whose destruction is already under way, so it must be
    // taken down as well.
    if (edit == DyingEdit::CreateChildInDestroy) world().createObject("debris", &object())->addComponent<Mark>();
  }
  void grow() {
    // Enough components to make the object's list reallocate under the sweep's loop.
    for (int i = 0; i < 16; ++i) object().addComponent<Mark>();
  }
};

class DyingObjects : public ::testing::TestWithParam<DyingEdit> {};

// Hooks of a dying object may add components to it or children under it: every component that
// got onCreate gets onDestroy, and nothing is left pointing at freed memory.
TEST_P(DyingObjects, HooksOfADyingObjectThatChangeItAreSafe) {
  // The counters outlive each test, so without this reset one parameter's run would carry over
  // into the next.
  Mark::created = Mark::destroyed = 0;
  {
    test::TestWorld tw;
    SceneObject* o = tw->createObject("dier");
    o->addComponent<Dier>()->edit = GetParam();
    o->addComponent<Mark>();  // a component after the one whose hook edits the list
    tw.stepFrames(1);
    tw->destroy(o);
    tw.stepFrames(2);
    tw->find("debris");  // walks the parent chain of every live object named so
    // Compares the two counts, not a fixed number. In the growing cases up to 17 marks exist, the
    // one added here and 16 from the hook, and it is left open whether late ones get onCreate.
    EXPECT_EQ(Mark::created, Mark::destroyed) << "components still alive after the object went";
  }
  // Checked again after the world is gone, so that its teardown neither forgets a mark nor
  // destroys one twice.
  EXPECT_EQ(Mark::created, Mark::destroyed);
}

INSTANTIATE_TEST_SUITE_P(Edge, DyingObjects,
                         ::testing::Values(DyingEdit::AddComponentInDisable, DyingEdit::AddComponentInDestroy,
                                           DyingEdit::CreateChildInDestroy),
                         [](const auto& info) {
                           // The returned text becomes part of the test's name, so it must be
                           // unique and made of letters, digits or underscores.
                           switch (info.param) {
                             case DyingEdit::AddComponentInDisable: return "AddComponentInDisable";
                             case DyingEdit::AddComponentInDestroy: return "AddComponentInDestroy";
                             case DyingEdit::CreateChildInDestroy: return "CreateChildInDestroy";
                           }
                           // Gives the function a value on every path; the three listed parameters
                           // all return above.
                           return "?";
                         });

// ---- scene loads ----

// A delayed destroy of an object that survives a scene load still happens.
TEST(SceneLoads, ADelayedDestroyOfAPersistentObjectSurvivesASceneLoad) {
  test::TestWorld tw;
  tw->registerScene("a", [](World&) {});
  tw->registerScene("b", [](World&) {});
  tw->loadScene("a");
  // Makes "a" the active scene first, so that the later load really replaces one.
  tw.stepFrames(1);
  SceneObject* keeper = tw->createObject("keeper");
  tw->dontDestroyOnLoad(keeper);
  Ref<SceneObject> ref(keeper);
  tw->destroy(keeper, 0.5);
  tw->loadScene("b");
  // One run covers both events: the load takes effect in the first sweep, and the 0.5 second delay
  // runs out after it. A load that dropped pending destroys would leave the keeper alive.
  tw.stepSeconds(1);
  // Confirms that the load took place; without it the next check would say nothing about surviving
  // one.
  EXPECT_EQ(tw->activeScene(), "b");
  EXPECT_FALSE(ref) << "the persistent object outlived its delayed destroy";
}

// The ambient world exists only inside a step or a scope; asking for it elsewhere stops with a
// message instead of handing out null.
TEST(WorldScopeDeathTest, TheCurrentWorldOutsideAStepOrScopeStopsWithAMessage) {
  // A plain World, not the test wrapper, so that no helper can have opened a scope.
  World w;
  EXPECT_EQ(World::currentOrNull(), nullptr);
  {
    // Makes `w` current for as long as this object lives; leaving the block puts null back, as the
    // check after it shows.
    WorldScope scope(w);
    EXPECT_EQ(World::current(), &w);
  }
  EXPECT_EQ(World::currentOrNull(), nullptr);
  // Runs in a child process, so the stop does not end the test run. The text is a regular
  // expression matched against the error output, hence the escaped parentheses.
  EXPECT_DEATH(World::current(), "World::current\\(\\) called outside a world's step or scope");
}

}  // namespace
}  // namespace valkor
