#pragma once
// Named operations. A component class that receives messages by name (from sibling components or
// from the platform plug-in) publishes a table once:
//
//   static void describe(Ops<Self>& ops) { ops.message("OnHit", &Self::OnHit); }
//
// The base class's entries come first without being named again.
// A message carries at most one argument. A handler taking no argument accepts any message of
// its name; a handler taking one argument receives it when the types match, and a mismatch is
// logged and skipped rather than guessed at. A sender may pass its argument by reference,
// `std::cref(value)`, which a handler of the value's type receives like the value itself: a
// message is handled before sendMessage returns, and a large argument is then not copied onto
// the heap.

#include <any>
#include <functional>  // also std::cref for senders
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace valkor {

class Component;
using MessageArg = std::any;

struct OpEntry {
  std::string name;
  // Returns false when the argument did not fit the handler.
  std::function<bool(Component*, const MessageArg&)> invoke;
};

struct OpsTable {
  std::vector<OpEntry> messages;
  const OpEntry* find(std::string_view name) const {
    for (const auto& e : messages)
      if (e.name == name) return &e;
    return nullptr;
  }
};

template <class Self>
class Ops {
 public:
  explicit Ops(OpsTable& t) : table_(t) {}

  template <class C>
    requires std::is_base_of_v<C, Self>
  void message(std::string name, void (C::*fn)()) {
    add({std::move(name), [fn](Component* c, const MessageArg&) {
           (static_cast<Self*>(c)->*fn)();
           return true;
         }});
  }

  template <class C, class A>
    requires std::is_base_of_v<C, Self>
  void message(std::string name, void (C::*fn)(A)) {
    using V = std::decay_t<A>;
    add({std::move(name), [fn](Component* c, const MessageArg& arg) {
           const V* v = std::any_cast<V>(&arg);
           if (!v)
             if (auto* ref = std::any_cast<std::reference_wrapper<const V>>(&arg)) v = &ref->get();
           if (!v) return false;
           (static_cast<Self*>(c)->*fn)(*v);
           return true;
         }});
  }

 private:
  // A derived class that names an operation of its base again replaces the base's entry.
  void add(OpEntry e) {
    for (auto& old : table_.messages)
      if (old.name == e.name) {
        old = std::move(e);
        return;
      }
    table_.messages.push_back(std::move(e));
  }

  OpsTable& table_;
};

template <class Self>
concept DescribesOps = requires(Ops<Self>& o) { Self::describe(o); };

// The table of Self: the entries of the class it derives from, then those of Self::describe.
// Built once per class; a class without a describe of its own shares its base's table.
template <class Self>
const OpsTable* opsTableOf(const OpsTable* baseTable) {
  if constexpr (DescribesOps<Self>) {
    static const OpsTable table = [baseTable] {
      OpsTable t;
      if (baseTable) t = *baseTable;
      Ops<Self> ops(t);
      Self::describe(ops);
      return t;
    }();
    return &table;
  } else {
    return baseTable;
  }
}

}  // namespace valkor
