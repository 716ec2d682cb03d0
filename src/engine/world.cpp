/*
 * Owns a world's objects, drives their components through their lifecycle and advances everything
 * one frame per step(). Objects enter through newObject and components through attach, which
 * activates them at once or leaves that to the end of a batch. A destroy request only queues a
 * handle; sweep(), near the end of the frame, runs the hooks, and releaseDestroyed frees the
 * memory after the lists have dropped it. Hooks may create, destroy or load while a list is being
 * walked, which is why loops go by index and queues are swapped or moved out first.
 */
#include "engine/world.h"

#include "engine/pointer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

namespace valkor {

namespace {
// One per thread, so worlds stepped on different threads do not see each other.
thread_local World* g_current = nullptr;
constexpr int kMaxCascade = 64;  // rounds of start/destroy work that spawn more of the same
}  // namespace

WorldScope::WorldScope(World& w) : previous_(g_current) { g_current = &w; }
// Scopes nest: leaving an inner one makes the outer world current again.
WorldScope::~WorldScope() { g_current = previous_; }

World* World::current() {
  if (!g_current) {
    std::fprintf(stderr, "fatal: World::current() called outside a world's step or scope\n");
    std::abort();
  }
  return g_current;
}

World* World::currentOrNull() { return g_current; }

World::World(WorldConfig config)
    : name_(std::move(config.name)),
      clock_(config.clock ? std::move(config.clock) : std::make_unique<ManualClock>()),
      random_(config.seed) {
  installInputSystem(*this);
}

World::~World() {
  // The onDestroy hooks run below may ask for World::current().
  WorldScope scope(*this);
  // Objects go first, while the scheduler, systems and states their hooks may use still exist.
  destroyAll();
  scheduler_.clear();
  systems_.clear();
  states_.clear();
}

void World::destroyAll() {
  // An onDestroy hook can create new roots, so the sweep repeats until nothing is left or the
  // round limit is reached.
  for (int round = 0; round < kMaxCascade && !objects_.empty(); ++round) {
    std::vector<SceneObject*> roots;
    for (auto& o : objects_)
      if (!o->parent_ && !o->destroying_) roots.push_back(o.get());
    // What remains is already being destroyed, so another round would make no progress.
    if (roots.empty()) break;
    for (auto* r : roots) destroyNow(r);
    releaseDestroyed();
  }
  templates_.clear();
}

// ---- objects ----

SceneObject* World::newObject(std::string name, SceneObject* parent, bool asTemplate) {
  auto o = std::unique_ptr<SceneObject>(new SceneObject(*this));
  SceneObject* raw = o.get();
  raw->name = std::move(name);
  raw->template_ = asTemplate;
  raw->table_ = &handles_;
  raw->handle_ = handles_.add(raw);
  if (asTemplate)
    templates_.push_back(std::move(o));
  else
    objects_.push_back(std::move(o));
  if (parent) {
    raw->parent_ = parent;
    parent->children_.push_back(raw);
    // A child made for a parent that is being destroyed follows it in the next round of the sweep.
    if (!asTemplate && parent->destroying_) destroyQueue_.push_back(raw->handle_);
  }
  return raw;
}

SceneObject* World::createObject(std::string name, SceneObject* parent) {
  // A child of a template is a template too, which keeps its components from getting hooks.
  return newObject(std::move(name), parent, parent && parent->isTemplate());
}

SceneObject* World::createTemplate(std::string name) { return newObject(std::move(name), nullptr, true); }

SceneObject* World::findTemplate(std::string_view name) const {
  // Only roots count; a template's inner objects cannot be found by name.
  for (auto& t : templates_)
    if (!t->parent_ && t->name == name) return t.get();
  return nullptr;
}

void World::attach(SceneObject& o, std::unique_ptr<Component> c, HandleId reserved) {
  Component* raw = c.get();
  raw->object_ = &o;
  raw->table_ = &handles_;
  // Index 0 means no reservation. A reserved handle comes from instantiate, where copied Refs may
  // already point at it before the component is bound.
  if (reserved.index != 0) {
    raw->handle_ = reserved;
    handles_.bind(reserved, raw);
  } else {
    raw->handle_ = handles_.add(raw);
  }
  o.components_.push_back(std::move(c));
  // Template components stay off the world's lists and are never activated; they serve as sources
  // for clone().
  if (o.isTemplate()) return;
  components_.push_back(raw);
  ++componentsGeneration_;
  if (raw->takesFrameHooks()) frameComponents_.push_back(raw);
  // A component added to an object that is being destroyed goes with it, unseen by any hook.
  if (o.destroying_) return;
  // Inside a batch the hooks wait, so that onCreate does not run on a half-built tree.
  if (batchDepth_ > 0)
    pendingCreate_.push_back(raw->handle_);
  else
    activate(raw);
}

void World::activate(Component* c) {
  if (c->dead_ || !c->object_->activeInHierarchy()) return;
  // onCreate runs once, the first time the object is active, even if the component itself is
  // disabled.
  if (!c->created_) {
    c->created_ = true;
    c->onCreate();
    if (c->dead_) return;
  }
  // Checked again because onCreate may have disabled the component or deactivated its object.
  if (c->enabled_ && !c->enabledCalled_ && c->object_->activeInHierarchy()) {
    c->enabledCalled_ = true;
    c->onEnable();
    queueStart(c);
  }
}

void World::deactivate(Component* c) {
  // onDisable is called only to match an earlier onEnable, so repeated calls do nothing.
  if (c->enabledCalled_) {
    c->enabledCalled_ = false;
    c->onDisable();
  }
}

void World::queueStart(Component* c) {
  // onStart happens once in a lifetime, and toggling a component before its turn does not queue it
  // twice.
  if (c->started_ || c->startQueued_) return;
  c->startQueued_ = true;
  pendingStart_.push_back(c->handle_);
}

// The caller passes the state from before its change; an object under an inactive parent stays
// inactive either way and returns early.
void World::onActiveChanged(SceneObject& o, bool wasActive) {
  bool now = o.activeInHierarchy();
  if (now == wasActive) return;
  // Pre-order over the subtree; a child that is inactive by itself does not change.
  if (activeWalks_.size() <= activeDepth_) activeWalks_.emplace_back();  // keeps the outer levels' lists in place
  ActiveWalk& walk = activeWalks_[activeDepth_];
  // Gives the depth back on every way out. A hook that toggles another object re-enters this
  // method and gets the next level's lists.
  struct Level {
    size_t& depth;
    ~Level() { --depth; }
  } level{++activeDepth_};
  std::vector<SceneObject*>& stack = walk.stack;
  std::vector<SceneObject*>& order = walk.order;
  stack.assign(1, &o);
  order.clear();
  while (!stack.empty()) {
    SceneObject* cur = stack.back();
    stack.pop_back();
    // Skipping the child also skips everything below it, since its children are never pushed.
    if (cur != &o && !cur->active_) continue;
    order.push_back(cur);
    for (auto it = cur->children_.rbegin(); it != cur->children_.rend(); ++it) stack.push_back(*it);
  }
  // The order was complete before the first hook, so hooks that change the tree cannot disturb the
  // walk.
  for (SceneObject* cur : order) {
    // Components added by a hook are left to attach, so n stays fixed; the second bound covers a
    // list that became shorter.
    size_t n = cur->components_.size();
    for (size_t i = 0; i < n && i < cur->components_.size(); ++i) {
      Component* c = cur->components_[i].get();
      if (c->dead_) continue;
      if (now) {
        activate(c);
      } else {
        deactivate(c);
        // Going inactive also stops the component's scheduled work, even if it was disabled and
        // got no onDisable.
        scheduler_.stopAll(c->handle_);
      }
    }
  }
}

World::Batch::Batch(World& w) : w_(w) { ++w_.batchDepth_; }
World::Batch::~Batch() {
  // Batches nest; only the outermost one activates what was collected.
  if (--w_.batchDepth_ == 0) w_.endBatch();
}

void World::endBatch() {
  WorldScope scope(*this);
  // Moved out because the hooks may open batches of their own, which fill and end on the same
  // members. The depth is 0 by now, so components added by these hooks activate at once.
  auto pending = std::move(pendingCreate_);
  pendingCreate_.clear();
  // A component destroyed during the batch no longer resolves and is skipped.
  for (HandleId id : pending)
    if (auto* c = static_cast<Component*>(handles_.resolve(id))) activate(c);
  // Taken only now, so these functions find the batch's components already activated.
  auto after = std::move(afterBatch_);
  afterBatch_.clear();
  for (auto& fn : after) fn();
}

void World::afterBatch(std::function<void()> fn) {
  if (batchDepth_ > 0)
    afterBatch_.push_back(std::move(fn));
  else
    fn();
}

SceneObject* World::instantiate(const SceneObject& proto, SceneObject* parent) {
  return instantiate(proto, proto.transform.localPosition, proto.transform.localRotation, parent);
}

SceneObject* World::instantiate(const SceneObject& proto, vec3 position, quat rotation,
                                SceneObject* parent) {
  WorldScope scope(*this);
  // Ends on return, before the scope: if no outer batch is open, the caller gets a tree that has
  // had onCreate and onEnable, while onStart waits for runStarts.
  Batch batch(*this);

  // Pass 1: the object tree, and a slot for every component, so that Refs between any two
  // members of the tree can be redirected before a single component is copied.
  std::unordered_map<HandleId, HandleId, HandleIdHash> remap;
  std::vector<std::pair<const SceneObject*, SceneObject*>> pairs;
  std::vector<std::pair<const SceneObject*, SceneObject*>> stack{{&proto, nullptr}};
  SceneObject* root = nullptr;
  while (!stack.empty()) {
    auto [src, dstParent] = stack.back();
    stack.pop_back();
    // Always made as a live object, even when the source is a template.
    SceneObject* dst = newObject(src->name, dstParent ? dstParent : nullptr, false);
    if (!dstParent) root = dst;
    dst->tag = src->tag;
    dst->layer = src->layer;
    // Set directly, without onActiveChanged, because there are no components to notify yet.
    dst->active_ = src->active_;
    dst->transform.localPosition = src->transform.localPosition;
    dst->transform.localRotation = src->transform.localRotation;
    dst->transform.localScale = src->transform.localScale;
    remap[src->handle_] = dst->handle_;
    pairs.emplace_back(src, dst);
    // Pushed in reverse so that siblings are popped, and therefore created, in their original
    // order.
    for (auto it = src->children_.rbegin(); it != src->children_.rend(); ++it)
      stack.emplace_back(*it, dst);
  }
  std::vector<HandleId> reserved;
  // Pass 2 must visit objects and components in this same order, because it takes the reserved
  // handles one after another.
  for (auto& [src, dst] : pairs)
    for (auto& c : src->components_) {
      HandleId id = handles_.reserve();
      remap[c->handle_] = id;
      reserved.push_back(id);
    }

  // A copy of a live object inherits the name of the template that one came from.
  root->templateName_ = proto.isTemplate() ? proto.name : proto.templateName_;
  // Linked only after the walk: if the parent lies inside proto's own tree, an earlier link would
  // make the walk copy its own result.
  if (parent) {
    root->parent_ = parent;
    parent->children_.push_back(root);
  }
  root->transform.localPosition = position;
  root->transform.localRotation = rotation;

  // Pass 2: copy the components with the redirection active.
  size_t next = 0;
  {
    // The block ends the redirection before the batch runs any hook.
    RefRemapScope scopeRemap(&remap);
    for (auto& [src, dst] : pairs)
      for (auto& c : src->components_) {
        auto copy = c->clone();
        attach(*dst, std::move(copy), reserved[next++]);
      }
  }
  return root;
}

void World::destroy(SceneObject* o, double delay) {
  // Null, templates and objects already being destroyed are ignored.
  if (!o || o->isTemplate() || o->destroying_) return;
  if (delay > 0) {
    // Due in scaled time, so a world with timeScale 0 holds it back. The handle simply stops
    // resolving if the object goes earlier.
    delayedDestroys_.push_back({o->handle_, time_.time + delay});
    return;
  }
  // The object stays alive and findable until the sweep. Queuing it twice is harmless, since the
  // second handle no longer resolves.
  destroyQueue_.push_back(o->handle_);
}

void World::destroy(Component* c, double delay) {
  if (!c || c->object_->isTemplate() || c->destroying_) return;
  if (delay > 0) {
    delayedDestroys_.push_back({c->handle_, time_.time + delay});
    return;
  }
  // Set for immediate requests only, so a component with a pending delay can still be destroyed
  // sooner.
  c->destroying_ = true;
  destroyQueue_.push_back(c->handle_);
}

void World::dontDestroyOnLoad(SceneObject* o) {
  // The mark goes on the root, because loadSceneNow chooses what to remove by root.
  if (o) o->root()->persistent_ = true;
}

void World::destroyNow(SceneObject* o) {
  if (o->destroying_) return;
  // The tree in depth-first order, appended to a kept list: a hook that destroys another object
  // at once appends its own tree after this one and takes it off again before this one goes on.
  const size_t base = destroyOrder_.size();
  std::vector<SceneObject*>& stack = destroyStack_;  // filled and emptied before any hook runs
  stack.assign(1, o);
  while (!stack.empty()) {
    SceneObject* cur = stack.back();
    stack.pop_back();
    // The whole tree is marked before any hook runs, so the find functions skip it and components
    // added to it stay inactive.
    cur->destroying_ = true;
    destroyOrder_.push_back(cur);
    for (auto it = cur->children_.rbegin(); it != cur->children_.rend(); ++it) stack.push_back(*it);
  }
  const size_t end = destroyOrder_.size();
  // By index: a hook may add components to its own dying object (they get no hooks, see attach).
  auto eachComponent = [&](auto&& fn) {
    for (size_t k = base; k < end; ++k) {
      SceneObject* cur = destroyOrder_[k];
      for (size_t i = 0; i < cur->components_.size(); ++i)
        if (Component* c = cur->components_[i].get(); !c->dead_) fn(c);
    }
  };
  // Each pass covers the whole tree before the next begins: every onDisable, then every onDestroy,
  // and only then are handles removed, so a hook can still reach the other members through theirs.
  eachComponent([&](Component* c) { deactivate(c); });
  eachComponent([&](Component* c) {
    // A component that was never active had no onCreate and gets no onDestroy.
    if (c->created_) c->onDestroy();
  });
  eachComponent([&](Component* c) {
    c->dead_ = true;
    scheduler_.forget(c->handle_);
    handles_.remove(c->handle_);
  });
  for (size_t k = base; k < end; ++k) handles_.remove(destroyOrder_[k]->handle_);
  destroyOrder_.resize(base);
  // Only a surviving parent needs the unlink; a dying parent's child list goes away with it.
  if (o->parent_ && !o->parent_->destroying_) std::erase(o->parent_->children_, o);
  // Nothing is freed here, so pointers held by loops further up the stack stay valid until
  // releaseDestroyed.
  sweepNeedsCompaction_ = true;
  ++componentsGeneration_;
}

void World::destroyComponentNow(Component* c) {
  if (c->dead_) return;
  deactivate(c);
  if (c->created_) c->onDestroy();
  c->dead_ = true;
  scheduler_.forget(c->handle_);
  handles_.remove(c->handle_);
  auto& list = c->object_->components_;
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->get() == c) {
      // Kept alive in the graveyard because components_ and frameComponents_ still hold the raw
      // pointer.
      componentGraveyard_.push_back(std::move(*it));
      list.erase(it);
      break;
    }
  sweepNeedsCompaction_ = true;
  ++componentsGeneration_;
}

// The lists drop what was destroyed before the memory goes, so no list ever holds a freed object.
void World::releaseDestroyed() {
  std::erase_if(components_, [](Component* c) { return c->dead_; });
  std::erase_if(frameComponents_, [](Component* c) { return c->dead_; });
  // A live child of a released object (made while it died, still waiting for its own turn)
  // never points at freed memory: it becomes a root.
  for (auto& o : objects_)
    if (o->destroying_)
      for (SceneObject* child : o->children_)
        if (!child->destroying_) child->parent_ = nullptr;
  for (auto& o : objects_)
    if (o->destroying_) graveyard_.push_back(std::move(o));
  // Drops the emptied slots first, so destructors run only once objects_ holds no null entries.
  std::erase_if(objects_, [](const auto& o) { return !o; });
  graveyard_.clear();
  componentGraveyard_.clear();
}

// ---- finding ----

SceneObject* World::find(std::string_view name) const {
  // Searched in creation order, so among active objects of the same name the oldest wins.
  for (auto& o : objects_)
    if (o->name == name && !o->destroying_ && o->activeInHierarchy()) return o.get();
  return nullptr;
}

SceneObject* World::findWithTag(std::string_view tag) const {
  for (auto& o : objects_)
    if (o->tag == tag && !o->destroying_ && o->activeInHierarchy()) return o.get();
  return nullptr;
}

std::vector<SceneObject*> World::findObjectsWithTag(std::string_view tag) const {
  std::vector<SceneObject*> out;
  findObjectsWithTag(tag, out);
  return out;
}

void World::findObjectsWithTag(std::string_view tag, std::vector<SceneObject*>& out) const {
  // The caller's vector is reused, so a repeated query need not allocate.
  out.clear();
  for (auto& o : objects_)
    if (o->tag == tag && !o->destroying_ && o->activeInHierarchy()) out.push_back(o.get());
}

// ---- scenes ----

void World::registerScene(std::string name, SceneBuilder builder) {
  for (auto& s : scenes_)
    if (s.name == name) {
      // Registering a name again replaces its builder.
      s.builder = std::move(builder);
      return;
    }
  scenes_.push_back({std::move(name), std::move(builder)});
}

bool World::hasScene(std::string_view name) const {
  return std::any_of(scenes_.begin(), scenes_.end(), [&](auto& s) { return s.name == name; });
}

void World::loadScene(std::string name) {
  // Only noted here and carried out by sweep(); of several requests in one frame the last wins.
  requestedScene_ = std::move(name);
  sceneRequested_ = true;
}

std::shared_ptr<SceneLoad> World::loadSceneAsync(std::string name) {
  auto op = std::make_shared<SceneLoad>();
  op->sceneName = std::move(name);
  // Picked up by step() after the systems' onInbox, before the posted work.
  asyncLoads_.push_back(op);
  return op;
}

int World::subscribeSceneLoaded(std::function<void(const std::string&)> fn) { return sceneSubs_.add(std::move(fn)); }

void World::unsubscribeSceneLoaded(int id) { sceneSubs_.remove(id); }

void World::loadSceneNow(const std::string& name) {
  auto it = std::find_if(scenes_.begin(), scenes_.end(), [&](auto& s) { return s.name == name; });
  if (it == scenes_.end()) {
    log_.error("scene \"" + name + "\" is not registered; the current scene stays");
    return;
  }
  // Copied because the builder may register scenes, which can move or replace the stored one.
  SceneBuilder builder = it->builder;
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->onSceneUnloading();
  // Collected first, because the hooks run by destroyNow may add objects. One that a hook has
  // already destroyed is skipped there, and its memory is still valid.
  std::vector<SceneObject*> doomed;
  for (auto& o : objects_)
    if (!o->parent_ && !o->persistent_ && !o->destroying_) doomed.push_back(o.get());
  for (auto* o : doomed) destroyNow(o);
  // Delayed destroys of what the load removed are moot; those of surviving objects stand.
  std::erase_if(delayedDestroys_, [&](const DelayedDestroy& d) { return handles_.resolve(d.id) == nullptr; });
  activeScene_ = name;
  sceneStart_ = time_.time;
  time_.timeSinceLevelLoad = 0;
  {
    // Activates the new scene's components together once the builder is done, and before the
    // subscribers hear of the scene.
    Batch batch(*this);
    builder(*this);
  }
  sceneSubs_.call(name);
}

// ---- frame ----

void World::post(std::function<void()> fn) { inbox_.push_back(std::move(fn)); }

void World::postMessage(std::string objectName, std::string operation, MessageArg arg) {
  post([this, objectName = std::move(objectName), operation = std::move(operation),
        arg = std::move(arg)] {
    // Looked up when the message runs, so it reaches an object created after the post, but not an
    // inactive one.
    SceneObject* o = find(objectName);
    if (!o) {
      log_.warning("message " + operation + " for a missing object \"" + objectName + "\"");
      return;
    }
    o->sendMessage(operation, arg);
  });
}

void World::quit() {
  WorldScope scope(*this);
  if (quitDone_) return;
  // Set before the hooks, so an onApplicationQuit that calls quit() again returns at once.
  quitDone_ = true;
  app_.quitRequested = true;
  for (size_t i = 0; i < components_.size(); ++i)
    if (!components_[i]->dead_ && components_[i]->created_) components_[i]->onApplicationQuit();
}

template <class Fn>
void World::forEachLive(Fn&& fn) {
  // Components added during the pass wait for the next frame (they have not started yet).
  size_t n = frameComponents_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = frameComponents_[i];
    // enabledCalled_ stands for enabled and active together, so components that have not started,
    // are disabled or inactive, or are being destroyed are passed over.
    if (c->dead_ || !c->started_ || !c->enabledCalled_ || c->object_->destroying_) continue;
    fn(c);
  }
}

void World::runStarts() {
  // Components created by an onStart still start in this frame, up to the round limit; the rest
  // wait for the next.
  for (int round = 0; round < kMaxCascade && !pendingStart_.empty(); ++round) {
    std::vector<HandleId>& pending = startRound_;  // swapped like the destroy rounds of sweep()
    pending.swap(pendingStart_);
    pendingStart_.clear();
    for (HandleId id : pending) {
      auto* c = static_cast<Component*>(handles_.resolve(id));
      if (!c) continue;
      // Cleared even when the start is refused below, so a component disabled before its turn can
      // be queued again by its next onEnable.
      c->startQueued_ = false;
      if (c->started_ || !c->enabledCalled_ || c->object_->destroying_) continue;
      c->started_ = true;
      c->onStart();
    }
    pending.clear();
  }
}

void World::runFixedSteps() {
  fixedAccumulator_ += time_.deltaTime;
  // A step of zero or less would never use up the accumulator.
  double fixed = time_.fixedDeltaTime > 0 ? time_.fixedDeltaTime : 0.02;
  // With a fixed step of 0.02, a frame of 0.05 runs two steps and carries 0.01 over. The tolerance
  // keeps rounding from delaying a step that is due.
  while (fixedAccumulator_ + 1e-9 >= fixed) {
    fixedAccumulator_ -= fixed;
    forEachLive([](Component* c) { c->onPhysicsStep(); });
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->onPhysicsStep(fixed);
  }
}

void World::sweep() {
  for (size_t i = 0; i < delayedDestroys_.size();) {
    // Targets that died in the meantime are queued as well and dropped when their handle fails to
    // resolve.
    if (delayedDestroys_[i].due <= time_.time) {
      destroyQueue_.push_back(delayedDestroys_[i].id);
      delayedDestroys_.erase(delayedDestroys_.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
  for (int round = 0; round < kMaxCascade && !destroyQueue_.empty(); ++round) {
    // Swapped with a kept buffer: destroys queued meanwhile wait for the next round, and neither
    // buffer gives its storage up.
    std::vector<HandleId>& queue = sweepRound_;
    queue.swap(destroyQueue_);
    destroyQueue_.clear();
    for (HandleId id : queue) {
      Object* target = handles_.resolve(id);
      // Stale or repeated handles end here.
      if (!target) continue;
      if (auto* o = dynamic_cast<SceneObject*>(target))
        destroyNow(o);
      else if (auto* c = dynamic_cast<Component*>(target))
        destroyComponentNow(c);
    }
    queue.clear();
  }
  if (sceneRequested_) {
    // Cleared first, so a load requested by the builder or a hook is kept for the next sweep.
    sceneRequested_ = false;
    loadSceneNow(requestedScene_);
  }
  // Last, so one compaction covers the queued destroys and the scene change alike.
  if (sweepNeedsCompaction_) {
    sweepNeedsCompaction_ = false;
    releaseDestroyed();
  }
}

void World::step() {
  WorldScope scope(*this);

  // A clock that runs backwards counts as no time passed.
  double real = std::max(0.0, clock_->nextFrameSeconds());
  time_.realtimeSinceStartup += real;
  // With a maximum of 0.1, a stall of 2 seconds advances the game by 0.1, while
  // realtimeSinceStartup gains the full 2.
  double dt = std::min(real, time_.maximumDeltaTime);
  time_.unscaledDeltaTime = dt;
  time_.unscaledTime += dt;
  // A timeScale of 0 makes deltaTime 0, so no fixed time builds up, yet onFrame still runs.
  // Negative scales count as 0.
  time_.deltaTime = dt * std::max(0.0, time_.timeScale);
  time_.time += time_.deltaTime;
  time_.timeSinceLevelLoad = time_.time - sceneStart_;
  ++time_.frameCount;

  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->onInbox();
  if (!asyncLoads_.empty()) {
    // Moved out, so loads requested by a builder or a completion callback wait for the next frame.
    auto loads = std::move(asyncLoads_);
    asyncLoads_.clear();
    for (auto& op : loads) {
      if (hasScene(op->sceneName)) {
        loadSceneNow(op->sceneName);
      } else {
        log_.error("scene \"" + op->sceneName + "\" is not registered; the current scene stays");
        op->failed = true;
      }
      // A failed load also ends as done with full progress; only the failed flag tells them apart.
      op->isDone = true;
      op->progress = 1;
      for (auto& fn : op->completed) fn(*op);
    }
  }
  if (!inbox_.empty()) {
    // Work posted by these functions runs next frame, so a function that posts itself again cannot
    // hang the step.
    auto work = std::move(inbox_);
    inbox_.clear();
    for (auto& fn : work) fn();
  }

  // After loads and posted work, so what they created starts before this frame's first hooks.
  runStarts();
  runFixedSteps();
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->onPointerEvents();
  forEachLive([](Component* c) { c->onFrame(); });
  scheduler_.runTimers();
  scheduler_.runRoutines();
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->onTweens();
  forEachLive([](Component* c) { c->onLateFrame(); });
  forEachLive([](Component* c) { c->onInterface(); });
  scheduler_.runEndOfFrame();
  // After the frame's hooks and scheduled work, so an object destroyed by request stays valid for
  // the rest of them.
  sweep();
  // Systems see the world after the sweep, with destroyed objects released and any requested scene
  // in place.
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->onEndOfFrame();
}

}  // namespace valkor
