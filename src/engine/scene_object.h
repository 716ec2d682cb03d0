#pragma once
// Scene objects: name, tag, layer, active flag, transform, children and an ordered list of
// components. Objects are created and destroyed through their World.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"

namespace valkor {

class SceneObject;

// Local position, rotation and scale relative to the parent; world values are derived.
class Transform {
 public:
  vec3 localPosition{};
  quat localRotation{};
  vec3 localScale{1, 1, 1};

  explicit Transform(SceneObject& owner) : owner_(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  SceneObject& object() const { return owner_; }
  Transform* parent() const;

  vec3 position() const;
  void setPosition(vec3 p);
  quat rotation() const;
  void setRotation(quat q);
  vec3 eulerAngles() const { return rotation().eulerAngles(); }
  void setEulerAngles(vec3 e) { setRotation(quat::euler(e)); }
  vec3 lossyScale() const;
  // position(), rotation() and lossyScale() in one walk up the hierarchy, with the same results.
  void worldPose(vec3& position, quat& rotation, vec3& lossyScale) const;

  vec3 forward() const { return rotation() * vec3::forward(); }
  vec3 right() const { return rotation() * vec3::right(); }
  vec3 up() const { return rotation() * vec3::up(); }

  void lookAt(vec3 target, vec3 worldUp = vec3::up());
  void translate(vec3 worldDelta) { setPosition(position() + worldDelta); }
  void rotate(vec3 eulerDegrees) { localRotation = (localRotation * quat::euler(eulerDegrees)).normalized(); }

  vec3 transformPoint(vec3 local) const;
  vec3 inverseTransformPoint(vec3 world) const;
  vec3 transformDirection(vec3 local) const { return rotation() * local; }
  vec3 inverseTransformDirection(vec3 world) const { return rotation().inverse() * world; }

  // Child by name, or by a path of names separated by '/'.
  Transform* find(std::string_view path) const;
  size_t childCount() const;
  Transform* child(size_t i) const;

 private:
  SceneObject& owner_;
};

class SceneObject : public Object {
 public:
  std::string name;
  std::string tag = "Untagged";
  int layer = 0;
  Transform transform{*this};

  ~SceneObject() override;
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;

  World& world() const { return *world_; }

  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const;
  void setActive(bool on);

  bool isTemplate() const { return template_; }
  // The name of the template this object was instantiated from (empty when built directly).
  const std::string& templateName() const { return templateName_; }
  bool persistent() const;

  SceneObject* parent() const { return parent_; }
  const std::vector<SceneObject*>& children() const { return children_; }
  SceneObject* root();
  // Reparents; by default the world position, rotation and scale stay.
  void setParent(SceneObject* parent, bool worldPositionStays = true);

  template <class T, class... Args>
  T* addComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    attach(std::move(c));
    return raw;
  }
  template <class T>
  T* getComponent() const {
    for (auto& c : components_)
      if (auto* t = c->template as<T>(); t && !c->destroying()) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = c->template as<T>(); t && !c->destroying()) out.push_back(t);
    return out;
  }
  // This object first, then its descendants depth-first. Inactive children are skipped unless asked.
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const {
    if (T* t = getComponent<T>()) return t;
    for (auto* ch : children_)
      if (includeInactive || ch->activeSelf())
        if (T* t = ch->getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    collectInChildren<T>(out, includeInactive);
    return out;
  }
  template <class T>
  T* getComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->parent_)
      if (T* t = o->getComponent<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Calls the named operation on every component of this object that has it, in order.
  // Returns the number of components that handled it.
  int sendMessage(std::string_view name, const MessageArg& arg = {}) const;
  // The same on this object and all of its descendants.
  int broadcastMessage(std::string_view name, const MessageArg& arg = {}) const;

 private:
  friend class World;
  explicit SceneObject(World& w) : world_(&w) {}
  void attach(std::unique_ptr<Component> c);
  template <class T>
  void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
    for (auto* t : getComponents<T>()) out.push_back(t);
    for (auto* ch : children_)
      if (includeInactive || ch->activeSelf()) ch->collectInChildren<T>(out, includeInactive);
  }

  World* world_;
  bool active_ = true;
  bool template_ = false;
  bool persistent_ = false;
  bool destroying_ = false;
  std::string templateName_;
  SceneObject* parent_ = nullptr;
  std::vector<SceneObject*> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* Component::getComponent() const {
  return object_->getComponent<T>();
}

// Null-safe forms for a reference that may be empty or gone: nothing happens without an object.
inline void setActive(SceneObject* o, bool on) {
  if (o) o->setActive(on);
}
inline void setActive(const Ref<SceneObject>& o, bool on) { setActive(o.get(), on); }

}  // namespace valkor
