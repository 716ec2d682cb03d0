#pragma once
// The component base. A component lives on one scene object and receives the lifecycle hooks in
// the one frame order of World::step:
//
//   onCreate, onEnable     at once when instantiated (after the whole batch or template exists)
//   onStart                at the next start phase, after the instantiating code returned
//   onPhysicsStep          per fixed step
//   onFrame, onLateFrame, onInterface   every frame, in creation order
//   onDisable, onDestroy   in the end-of-frame sweep; the object stays readable until then
//
// Every concrete component class names itself once with VALKOR_COMPONENT(Self, Base), which gives
// it cloning (for templates), its type name and its table of named operations.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/ops.h"
#include "engine/ref.h"
#include "engine/routine.h"
#include "engine/scheduler.h"
#include "engine/time.h"

namespace valkor {

class SceneObject;
class Transform;
class World;
struct Collision;
class Collider;

// The class of a component and the class it derives from: a type test is a walk up this chain,
// far cheaper than a dynamic_cast, which the per-frame lookups of a match would spend most of
// their time in.
struct ComponentType {
  const char* name;
  const ComponentType* base;
  bool derivesFrom(const ComponentType* t) const {
    for (const ComponentType* p = this; p; p = p->base)
      if (p == t) return true;
    return false;
  }
};

class Component : public Object {
 public:
  static const ComponentType* staticType() {
    static const ComponentType t{"Component", nullptr};
    return &t;
  }
  virtual const ComponentType* type() const { return staticType(); }
  // The component as a T, or null (T is Component or a class declared with one of the macros).
  template <class T>
  T* as() {
    return type()->derivesFrom(T::staticType()) ? static_cast<T*>(this) : nullptr;
  }

  ~Component() override = default;

  SceneObject& object() const { return *object_; }
  Transform& transform() const;
  World& world() const;

  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  bool isActiveAndEnabled() const;
  bool started() const { return started_; }
  // True from destroy() until the sweep removes the component.
  bool destroying() const { return destroying_; }

  // False for a class that overrides none of onFrame, onLateFrame, onInterface and onPhysicsStep
  // (worked out by VALKOR_COMPONENT): the frame passes then skip its components altogether. Read
  // once, when a component is added.
  virtual bool takesFrameHooks() const { return true; }

  // Lifecycle hooks.
  virtual void onCreate() {}
  virtual void onEnable() {}
  virtual void onStart() {}
  virtual void onFrame() {}
  virtual void onLateFrame() {}
  virtual void onPhysicsStep() {}
  virtual void onInterface() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}
  virtual void onApplicationQuit() {}
  // Contact and trigger notices from the physics system.
  virtual void onCollisionEnter(const Collision&) {}
  virtual void onCollisionExit(const Collision&) {}
  virtual void onTriggerEnter(Collider&) {}
  virtual void onTriggerStay(Collider&) {}
  virtual void onTriggerExit(Collider&) {}

  // Type machinery, provided by VALKOR_COMPONENT.
  virtual std::unique_ptr<Component> clone() const = 0;
  virtual const char* typeName() const = 0;
  virtual const OpsTable* opsTable() const { return nullptr; }

  // Conveniences on the owning object.
  template <class T>
  T* getComponent() const;
  void sendMessage(std::string_view name, const MessageArg& arg = {}) const;

  // Delayed calls of a member function of this component.
  template <class C>
  void callLater(double delay, void (C::*fn)(), Clock clock = Clock::Game);
  template <class C>
  void callRepeating(double delay, double interval, void (C::*fn)(), Clock clock = Clock::Game);
  template <class C>
  void cancelCall(void (C::*fn)());
  template <class C>
  bool isCallPending(void (C::*fn)()) const;

  RoutineId startRoutine(Routine r);
  void stopRoutine(RoutineId id);
  void stopAllRoutines();

 protected:
  Component() = default;
  // A copy is a new component: same field values, no owner, not yet created or started.
  Component(const Component& o) : Object(o), enabled_(o.enabled_) {}
  Component& operator=(const Component&) = delete;

 private:
  friend class World;
  friend class SceneObject;
  SceneObject* object_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // onEnable ran and onDisable has not
  bool startQueued_ = false;
  bool destroying_ = false;
  bool dead_ = false;  // removed from the world; memory freed at the end of the sweep
};

}  // namespace valkor

// A hook that no class from Component down to Self overrides is still Component's own.
#define VALKOR_COMPONENT_TYPE(Self, Base)                                              \
 public:                                                                               \
  static const ::valkor::ComponentType* staticType() {                                \
    static const ::valkor::ComponentType t{#Self, Base::staticType()};                \
    return &t;                                                                         \
  }                                                                                    \
  const ::valkor::ComponentType* type() const override { return staticType(); }       \
  bool takesFrameHooks() const override {                                              \
    using Hook = void (::valkor::Component::*)();                                      \
    return !(std::is_same_v<decltype(&Self::onFrame), Hook> &&                         \
             std::is_same_v<decltype(&Self::onLateFrame), Hook> &&                     \
             std::is_same_v<decltype(&Self::onInterface), Hook> &&                     \
             std::is_same_v<decltype(&Self::onPhysicsStep), Hook>);                    \
  }

#define VALKOR_COMPONENT(Self, Base)                                                   \
  VALKOR_COMPONENT_TYPE(Self, Base)                                                    \
 public:                                                                               \
  using Super [[maybe_unused]] = Base;                                                \
  std::unique_ptr<::valkor::Component> clone() const override {                       \
    return std::make_unique<Self>(*this);                                              \
  }                                                                                    \
  const char* typeName() const override { return #Self; }                             \
  const ::valkor::OpsTable* opsTable() const override {                               \
    return ::valkor::opsTableOf<Self>(Base::opsTable());                               \
  }                                                                                    \
                                                                                       \
 private:

// For a base class that is never instantiated itself but has operations of its own.
#define VALKOR_ABSTRACT_COMPONENT(Self, Base)                                          \
  VALKOR_COMPONENT_TYPE(Self, Base)                                                    \
 public:                                                                               \
  using Super [[maybe_unused]] = Base;                                                \
  const ::valkor::OpsTable* opsTable() const override {                               \
    return ::valkor::opsTableOf<Self>(Base::opsTable());                               \
  }                                                                                    \
                                                                                       \
 private:
