#pragma once
// Handles. Every scene object and component of a world owns a slot in the world's handle table;
// a Ref<T> names the slot and its generation, so it tests false once the thing is destroyed,
// whichever way it was destroyed. Raw pointers are fine within one frame; keep Refs across frames.

#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace valkor {

class World;
class Object;

struct HandleId {
  uint32_t index = 0;  // 0 is the null slot
  uint32_t generation = 0;
  constexpr bool operator==(const HandleId&) const = default;
};

struct HandleIdHash {
  size_t operator()(HandleId h) const { return (size_t(h.index) << 32) ^ h.generation; }
};

class HandleTable {
 public:
  HandleTable() { slots_.push_back({nullptr, 0}); }
  HandleId add(Object* o);
  void remove(HandleId id);
  // A slot that resolves to nothing until bound (instantiation reserves before copying).
  HandleId reserve() { return add(nullptr); }
  void bind(HandleId id, Object* o) {
    if (id.index < slots_.size() && slots_[id.index].generation == id.generation) slots_[id.index].object = o;
  }
  Object* resolve(HandleId id) const {
    if (id.index == 0 || id.index >= slots_.size()) return nullptr;
    const Slot& s = slots_[id.index];
    return s.generation == id.generation ? s.object : nullptr;
  }
  size_t liveCount() const { return live_; }

 private:
  struct Slot {
    Object* object;
    uint32_t generation;
  };
  std::vector<Slot> slots_;
  std::vector<uint32_t> free_;
  size_t live_ = 0;
};

// Base of everything a Ref can name. Not copyable as an identity: a copy gets a new slot.
class Object {
 public:
  Object() = default;
  Object(const Object&) {}
  Object& operator=(const Object&) { return *this; }
  virtual ~Object() = default;

  HandleId handle() const { return handle_; }
  HandleTable* handleTable() const { return table_; }

 private:
  friend class World;
  HandleTable* table_ = nullptr;
  HandleId handle_{};
};

// While a template is being instantiated, Refs copied from inside the template tree are
// redirected to the matching new objects. The scope is set by World::instantiate only.
class RefRemapScope {
 public:
  explicit RefRemapScope(const std::unordered_map<HandleId, HandleId, HandleIdHash>* map);
  ~RefRemapScope();
  RefRemapScope(const RefRemapScope&) = delete;
  RefRemapScope& operator=(const RefRemapScope&) = delete;
  static HandleId remap(HandleId id);

 private:
  const std::unordered_map<HandleId, HandleId, HandleIdHash>* previous_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) {
    if (p) {
      table_ = p->handleTable();
      id_ = p->handle();
    }
  }
  Ref(const Ref& o) : table_(o.table_), id_(RefRemapScope::remap(o.id_)) {}
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& o) : table_(o.rawTable()), id_(RefRemapScope::remap(o.rawId())) {}
  Ref& operator=(const Ref& o) {
    table_ = o.table_;
    id_ = RefRemapScope::remap(o.id_);
    return *this;
  }

  T* get() const {
    if (!table_) return nullptr;
    return static_cast<T*>(table_->resolve(id_));
  }
  explicit operator bool() const { return get() != nullptr; }
  T* operator->() const {
    T* p = get();
    if (!p) {
      assert(false && "dereferenced a null or destroyed Ref");
      std::abort();
    }
    return p;
  }
  T& operator*() const { return *operator->(); }

  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }

  // The identity, even after the target is gone (for keys and logs).
  HandleId rawId() const { return id_; }
  HandleTable* rawTable() const { return table_; }
  void reset() {
    table_ = nullptr;
    id_ = {};
  }

 private:
  HandleTable* table_ = nullptr;
  HandleId id_{};
};

}  // namespace valkor
