#pragma once
// A World owns everything of one peer: objects, scenes, templates, clocks, random, log, the
// scheduler, systems (network, physics, UI, ...) and per-world state. Nothing is process-global:
// several worlds can run side by side in one process, each stepped in turn.
//
// One frame (step()):
//   clock -> inbox (systems, scene-load completion, posted work) -> start -> fixed steps ->
//   pointer events -> onFrame -> timers and routines -> tweens -> onLateFrame -> onInterface ->
//   end-of-frame routines -> sweep (destroys, requested scene load) -> systems' end of frame

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/application.h"
#include "engine/component.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/scene_object.h"
#include "engine/scheduler.h"
#include "engine/subscribers.h"
#include "engine/time.h"

namespace valkor {

class World;

// A service with a place in the frame. Systems run in the order they were added.
class WorldSystem {
 public:
  virtual ~WorldSystem() = default;
  virtual void onInbox() {}
  virtual void onPhysicsStep(double /*fixedDelta*/) {}
  virtual void onPointerEvents() {}
  virtual void onTweens() {}
  virtual void onSceneUnloading() {}
  virtual void onEndOfFrame() {}
};

using SceneBuilder = std::function<void(World&)>;

// An asynchronous scene load; completes in the inbox phase of a later frame.
struct SceneLoad {
  std::string sceneName;
  bool isDone = false;
  bool failed = false;
  float progress = 0;
  std::vector<std::function<void(SceneLoad&)>> completed;
};

struct WorldConfig {
  std::unique_ptr<FrameClock> clock;  // default: ManualClock at 60 frames per second
  uint64_t seed = 1;
  std::string name = "world";
};

class World {
 public:
  explicit World(WorldConfig config = {});
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The world that is stepping or being set up on this thread (inside step() or a WorldScope).
  // Outside both it stops the program with a message: code that can run there reaches its world
  // through its own object instead. currentOrNull() is for code that works with or without one.
  static World* current();
  static World* currentOrNull();
  const std::string& name() const { return name_; }

  // Objects. Outside a batch, components get onCreate/onEnable as they are added.
  SceneObject* createObject(std::string name = "Object", SceneObject* parent = nullptr);
  SceneObject* instantiate(const SceneObject& proto, SceneObject* parent = nullptr);
  SceneObject* instantiate(const SceneObject& proto, vec3 position, quat rotation,
                           SceneObject* parent = nullptr);
  void destroy(SceneObject* o, double delay = 0);
  void destroy(Component* c, double delay = 0);
  void dontDestroyOnLoad(SceneObject* o);

  // Finding, in creation order; only objects active in the hierarchy unless asked. The forms
  // taking `out` clear it and fill it, keeping its capacity: a caller that keeps the buffer
  // finds every frame without allocating.
  SceneObject* find(std::string_view name) const;
  SceneObject* findWithTag(std::string_view tag) const;
  std::vector<SceneObject*> findObjectsWithTag(std::string_view tag) const;
  void findObjectsWithTag(std::string_view tag, std::vector<SceneObject*>& out) const;
  template <class T>
  T* findObjectOfType(bool includeInactive = false) const {
    // The type first: it rules out most components without walking their parents.
    for (Component* c : components_)
      if (!c->dead_)
        if (auto* t = c->template as<T>(); t && (includeInactive || c->object_->activeInHierarchy())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> findObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    findObjectsOfType(out, includeInactive);
    return out;
  }
  template <class T>
  void findObjectsOfType(std::vector<T*>& out, bool includeInactive = false) const {
    out.clear();
    for (Component* c : components_)
      if (!c->dead_)
        if (auto* t = c->template as<T>(); t && (includeInactive || c->object_->activeInHierarchy())) out.push_back(t);
  }
  size_t objectCount() const { return objects_.size(); }
  // Changes whenever a component joins the scene or is destroyed: a list found by type stays the
  // same set of components while it does not change (their activity may, and is checked apart).
  uint64_t componentsGeneration() const { return componentsGeneration_; }

  // Templates: prototype trees outside every scene; they get no hooks and are never found.
  // Children of a template are created with createObject(name, templateRoot).
  SceneObject* createTemplate(std::string name);
  SceneObject* findTemplate(std::string_view name) const;

  // Within a batch, hooks wait until the outermost batch ends, so a tree of objects with their
  // fields set exists before any onCreate runs (scene building, instantiation).
  class Batch {
   public:
    explicit Batch(World& w);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    World& w_;
  };
  [[nodiscard]] Batch batch() { return Batch(*this); }
  // Runs `fn` once the current batch has created its objects (at once outside a batch).
  void afterBatch(std::function<void()> fn);

  // Scenes by name. A load destroys every object not marked to survive, builds the new scene and
  // notifies the scene-loaded subscribers. loadScene takes effect in this frame's sweep.
  void registerScene(std::string name, SceneBuilder builder);
  bool hasScene(std::string_view name) const;
  void loadScene(std::string name);
  std::shared_ptr<SceneLoad> loadSceneAsync(std::string name);
  const std::string& activeScene() const { return activeScene_; }
  int subscribeSceneLoaded(std::function<void(const std::string&)> fn);
  void unsubscribeSceneLoaded(int id);

  // Frames.
  void step();
  void stepFrames(int n) {
    for (int i = 0; i < n; ++i) step();
  }
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  FrameClock& clock() { return *clock_; }
  Random& random() { return random_; }
  Log& log() { return log_; }
  Application& app() { return app_; }
  Scheduler& scheduler() { return scheduler_; }
  HandleTable& handles() { return handles_; }

  // Work for the next inbox phase (plug-in messages, completions from other threads' results).
  void post(std::function<void()> fn);
  // A string message for the named object's operation, delivered between frames.
  void postMessage(std::string objectName, std::string operation, MessageArg arg);

  // Calls onApplicationQuit on every component, once, and raises the quit flag.
  void quit();

  // Per-world state of a type, created on first use (the game's registries live here).
  template <class T>
  T& state() {
    size_t i = stateIndex<T>();
    if (i >= states_.size()) states_.resize(i + 1);
    if (!states_[i]) states_[i] = std::make_unique<StateHolder<T>>();
    return static_cast<StateHolder<T>*>(states_[i].get())->value;
  }

  // A system may be added while a phase runs (a pool that starts its clock on first use, inside a
  // message handler): the phases walk the list by index, so that it may grow under them.
  template <class T, class... Args>
  T& addSystem(Args&&... args) {
    auto s = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *s;
    systems_.push_back(std::move(s));
    return ref;
  }
  template <class T>
  T* system() const {
    for (auto& s : systems_)
      if (auto* t = dynamic_cast<T*>(s.get())) return t;
    return nullptr;
  }

 private:
  friend class SceneObject;
  friend class Component;

  struct StateBox {
    virtual ~StateBox() = default;
  };
  template <class T>
  struct StateHolder : StateBox {
    T value{};
  };
  static size_t nextStateIndex() {
    static std::atomic<size_t> n{0};
    return n++;
  }
  template <class T>
  static size_t stateIndex() {
    static const size_t i = nextStateIndex();
    return i;
  }

  SceneObject* newObject(std::string name, SceneObject* parent, bool asTemplate);
  void attach(SceneObject& o, std::unique_ptr<Component> c, HandleId reserved);
  void activate(Component* c);
  void deactivate(Component* c);
  void queueStart(Component* c);
  void onActiveChanged(SceneObject& o, bool wasActive);
  void endBatch();
  void runStarts();
  void runFixedSteps();
  void sweep();
  void destroyNow(SceneObject* o);
  void destroyComponentNow(Component* c);
  void loadSceneNow(const std::string& name);
  void destroyAll();
  void releaseDestroyed();
  template <class Fn>
  void forEachLive(Fn&& fn);

  std::string name_;
  std::unique_ptr<FrameClock> clock_;
  HandleTable handles_;
  Time time_;
  Random random_;
  Log log_;
  Application app_;
  Scheduler scheduler_{*this};

  std::vector<std::unique_ptr<SceneObject>> objects_;    // live, creation order
  std::vector<std::unique_ptr<SceneObject>> templates_;  // template objects, roots and children
  std::vector<Component*> components_;                   // live, creation order
  std::vector<Component*> frameComponents_;              // those of them that take frame hooks
  std::vector<std::unique_ptr<SceneObject>> graveyard_;
  std::vector<std::unique_ptr<Component>> componentGraveyard_;

  int batchDepth_ = 0;
  std::vector<HandleId> pendingCreate_;
  // The subtree walks of onActiveChanged, one per nesting level (an onEnable may switch other
  // objects), kept so that switching an object on or off does not allocate.
  struct ActiveWalk {
    std::vector<SceneObject*> stack, order;
  };
  std::deque<ActiveWalk> activeWalks_;
  size_t activeDepth_ = 0;
  std::vector<std::function<void()>> afterBatch_;
  std::vector<HandleId> pendingStart_;
  struct DelayedDestroy {
    HandleId id;
    double due;
  };
  std::vector<DelayedDestroy> delayedDestroys_;
  std::vector<HandleId> destroyQueue_;
  std::vector<HandleId> sweepRound_;  // the round of destroys being carried out
  std::vector<HandleId> startRound_;  // the round of starts being carried out
  std::vector<SceneObject*> destroyOrder_, destroyStack_;  // kept lists of destroyNow
  bool sweepNeedsCompaction_ = false;
  uint64_t componentsGeneration_ = 0;

  struct SceneEntry {
    std::string name;
    SceneBuilder builder;
  };
  std::vector<SceneEntry> scenes_;
  std::string activeScene_;
  std::string requestedScene_;
  bool sceneRequested_ = false;
  std::vector<std::shared_ptr<SceneLoad>> asyncLoads_;
  double sceneStart_ = 0;
  Subscribers<const std::string&> sceneSubs_;

  std::vector<std::function<void()>> inbox_;
  double fixedAccumulator_ = 0;
  bool quitDone_ = false;

  std::vector<std::unique_ptr<WorldSystem>> systems_;
  std::vector<std::unique_ptr<StateBox>> states_;
};

// Makes a world current for set-up code outside step() (tests, scene builders, tools).
class WorldScope {
 public:
  explicit WorldScope(World& w);
  ~WorldScope();
  WorldScope(const WorldScope&) = delete;
  WorldScope& operator=(const WorldScope&) = delete;

 private:
  World* previous_;
};

template <class C>
void Component::callLater(double delay, void (C::*fn)(), Clock clock) {
  static_assert(std::is_base_of_v<Component, C>);
  world().scheduler().callLater(
      handle(), CallKey::of(fn), [fn](Component* c) { (static_cast<C*>(c)->*fn)(); }, delay, -1.0,
      clock);
}

template <class C>
void Component::callRepeating(double delay, double interval, void (C::*fn)(), Clock clock) {
  world().scheduler().callLater(
      handle(), CallKey::of(fn), [fn](Component* c) { (static_cast<C*>(c)->*fn)(); }, delay,
      interval, clock);
}

template <class C>
void Component::cancelCall(void (C::*fn)()) {
  world().scheduler().cancel(handle(), CallKey::of(fn));
}

template <class C>
bool Component::isCallPending(void (C::*fn)()) const {
  return world().scheduler().pending(handle(), CallKey::of(fn));
}

}  // namespace valkor
