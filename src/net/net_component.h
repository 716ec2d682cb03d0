#pragma once
// Networked components. A NetComponent owns a section of its object's stream; its class levels
// declare their synchronised values and calls once:
//
//   class Door : public NetComponent {
//     VALKOR_NET_COMPONENT(Door, NetComponent)
//    public:
//     Synced<bool> Open{this, false, &Door::OnOpenChanged};   // with a change hook
//     void OnOpenChanged(bool v);
//     void CmdToggle();
//     void RpcSlam(float force);
//     static void describeNet(NetOps<Door>& n) {
//       n.sync(VALKOR_SYNCED(Door, Open), 0);                 // dirty bit 0
//       n.command(VALKOR_CALL(Door, CmdToggle));
//       n.clientRpc(VALKOR_CALL(Door, RpcSlam));
//     }
//   };
//   ...  command(&Door::CmdToggle);  rpc(&Door::RpcSlam, 2.f);  target(conn, &X::TargetY, ...);
//
// Full state: every level's values, root level first, in registration order, no masks.
// Delta: each level that declares synchronised values writes the whole dirty mask (packed), then
// its own dirty values in registration order (which is bit order); a level without values writes
// nothing. One dirty mask per component instance is shared by all its levels.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "engine/engine.h"
#include "net/call_ref.h"
#include "net/codec.h"
#include "net/transport.h"

namespace valkor {

class NetComponent;
class NetIdentity;
class NetworkManager;
struct NetConnection;
struct NetTable;

// ---- synchronised values ----

// A synchronised value is bound to its component and its dirty bit through the class's table:
// when it is constructed (it finds its own entry in the table of the class that declares it) and
// when its component is cloned (the clone binds every registered value again). Any other copy, and
// a value never registered with `sync`, stays unbound; setting it stops the program with the class
// and the bit, where it would otherwise write through a stale offset.
class SyncedBase {
 public:
  static constexpr uint32_t kNoBit = ~0u;
  uint32_t bit() const { return bit_; }
  bool bound() const { return owner_ != nullptr; }
  // The member's name as registered; null when its table never registers it.
  const char* name() const { return name_; }

 protected:
  explicit SyncedBase(const char* declaringClass) : class_(declaringClass) {}
  SyncedBase(const SyncedBase& o) : class_(o.class_), name_(o.name_), bit_(o.bit_) {}
  SyncedBase& operator=(const SyncedBase&) = delete;

  // Binds this value through the table of the class that declares it.
  void bindDeclared(NetComponent& owner, const NetTable* table);
  // The bound component; stops the program when unbound.
  NetComponent* owner() const {
    if (!owner_) unbound();
    return owner_;
  }
  // Marks the bit; true when the value was set where the server is active.
  bool markChanged();

 private:
  friend class NetComponent;
  void bind(NetComponent* owner, uint32_t bit, const char* name) {
    owner_ = owner;
    bit_ = bit;
    name_ = name;
  }
  [[noreturn]] void unbound() const;

  NetComponent* owner_ = nullptr;
  const char* class_;
  const char* name_ = nullptr;
  uint32_t bit_ = kNoBit;
};

template <class T>
class Synced : public SyncedBase {
 public:
  using Hook = void (NetComponent::*)(T);

  //   Synced<int> Count{this, 0};
  //   Synced<std::string> Label{this, std::string("door"), &Door::OnLabel};
  // The bit and the name come from the class's `describeNet`.
  template <class C>
  explicit Synced(C* owner, T initial = T{}) : SyncedBase(C::staticType()->name), value_(std::move(initial)) {
    bindDeclared(*static_cast<NetComponent*>(owner), owner->C::netTable());
  }
  template <class C>
  Synced(C* owner, T initial, void (C::*hook)(T))
      : SyncedBase(C::staticType()->name), value_(std::move(initial)), hook_(static_cast<Hook>(hook)) {
    bindDeclared(*static_cast<NetComponent*>(owner), owner->C::netTable());
  }
  // An unbound copy of the value (see SyncedBase). Explicit: `auto v = c->X;` does not compile
  // (read `c->X.get()`), while a component's memberwise copy, which direct-initialises its
  // members, still can.
  explicit Synced(const Synced&) = default;
  Synced& operator=(const Synced& o) {
    set(o.value_);
    return *this;
  }
  Synced& operator=(const T& v) {
    set(v);
    return *this;
  }

  const T& get() const { return value_; }
  operator const T&() const { return value_; }
  const T* operator->() const { return &value_; }

  // On the server a change marks the dirty bit and runs the change hook (the host's own copy is
  // the server's). Elsewhere it only changes the local copy.
  void set(const T& v) {
    NetComponent* c = owner();
    if (v == value_) return;
    value_ = v;
    if (markChanged() && hook_) (c->*hook_)(value_);
  }

  // Wire side: a received value is stored and handed to the hook (updates only).
  void write(NetWriter& w) const { wire::write(w, value_); }
  void read(NetReader& r, bool runHook) {
    NetComponent* c = owner();
    T v = wire::readValue<T>(r);
    if (r.failed()) return;
    value_ = std::move(v);
    if (runHook && hook_) (c->*hook_)(value_);
  }

 private:
  T value_;
  Hook hook_ = nullptr;
};

// ---- call policies ----

enum class RateClass : uint8_t { Normal, Frequent, Rare };

struct CallPolicy {
  bool serverOnly = false;    // issued by server code only; never accepted from the wire
  bool requireOwner = true;   // a remote sender must own the object
  Channel channel = Channel::Reliable;
  RateClass rate = RateClass::Normal;
  size_t stringCap = 256;     // bytes, per string argument
  // Runs for remote senders before the call; false refuses it (counted as a violation).
  std::function<bool(NetComponent&, const NetConnection&)> validate;

  static CallPolicy ServerOnly() {
    CallPolicy p;
    p.serverOnly = true;
    return p;
  }
  static CallPolicy AnySender() {
    CallPolicy p;
    p.requireOwner = false;
    return p;
  }
  // Requests a client makes a handful of times in a session.
  static CallPolicy Rare() {
    CallPolicy p;
    p.rate = RateClass::Rare;
    return p;
  }
  static CallPolicy Unreliable(RateClass r = RateClass::Frequent) {
    CallPolicy p;
    p.channel = Channel::Unreliable;
    p.rate = r;
    return p;
  }
};

enum class CallKind : uint8_t { Command, ClientRpc, TargetRpc };

struct NetCallEntry {
  std::string name;
  CallKind kind = CallKind::Command;
  CallPolicy policy;
  CallKey key;
  // Decodes the arguments from a reader holding exactly them and runs the call. False when the
  // arguments did not decode cleanly and completely (nothing runs then).
  std::function<bool(NetComponent*, NetReader&, size_t stringCap)> invoke;
};

// One registered value of a class level: its name, its bit and how to reach it in a component.
struct NetField {
  const char* name = nullptr;
  uint32_t bit = 0;
  bool shared = false;  // deliberately on the bit of a base level's value
  std::function<SyncedBase&(NetComponent&)> access;
  std::function<void(const NetComponent&, NetWriter&)> write;
  std::function<void(NetComponent&, NetReader&, bool)> read;
};

struct NetLevel {
  const char* className = nullptr;
  std::vector<NetField> fields;
};

struct NetTable {
  std::vector<NetLevel> levels;
  std::vector<NetCallEntry> calls;
  const NetCallEntry* find(CallKey key, uint32_t* index) const {
    for (size_t i = 0; i < calls.size(); ++i)
      if (calls[i].key == key) {
        if (index) *index = static_cast<uint32_t>(i);
        return &calls[i];
      }
    return nullptr;
  }
  const NetField* field(std::string_view name) const {
    for (auto& level : levels)
      for (auto& f : level.fields)
        if (f.name == name) return &f;
    return nullptr;
  }
};

// Stops the program when a class level breaks the table's rules: bits below 32, rising in
// registration order within the level, none used by a base level unless declared shared (and then
// equal to the named base value's bit), no value registered twice.
void checkNetLevel(const NetTable& base, const NetLevel& own);
// Stops the program with a fault in the table of `className`.
[[noreturn]] void netTableError(const char* className, const std::string& what);

namespace detail {
// A call's argument on the wire, strings cut at the policy's cap (the receiver's limit).
template <class T>
void writeArg(NetWriter& w, const T& v, size_t cap) {
  if constexpr (std::is_same_v<T, std::string>)
    w.writeString(v, cap);
  else
    wire::write(w, v);
}
// Left-to-right decode of a call's arguments, with the policy's string cap.
template <class T>
T readArg(NetReader& r, size_t cap) {
  using V = std::decay_t<T>;
  if constexpr (std::is_same_v<V, std::string>)
    return r.readString(cap);
  else
    return wire::readValue<V>(r);
}
}  // namespace detail

template <class Self>
class NetOps {
 public:
  explicit NetOps(NetTable& t, NetLevel& own) : table_(t), level_(own) {}

  // n.sync(VALKOR_SYNCED(Door, Open), 0);
  template <class C, class T>
    requires std::is_base_of_v<C, Self>
  void sync(const char* name, Synced<T> C::*member, uint32_t bit) {
    add(name, member, bit, false);
  }
  // A value on the bit of a base level's value, declared so instead of only commented:
  //   n.syncShared(VALKOR_SYNCED(HumanCharacterBase, Pill), VALKOR_SYNCED(DamageManager, UserName));
  // A change of either sends both.
  template <class C, class T, class B, class U>
    requires std::is_base_of_v<C, Self> && std::is_base_of_v<B, Self>
  void syncShared(const char* name, Synced<T> C::*member, const char* baseName, Synced<U> B::*) {
    const NetField* base = table_.field(baseName);
    if (!base) netTableError(Self::staticType()->name, std::string(name) + " shares the bit of " + baseName +
                                                         ", which no base level registers");
    add(name, member, base->bit, true);
  }

  template <class C, class... P>
    requires std::is_base_of_v<C, Self>
  void command(std::string name, void (C::*fn)(P...), CallPolicy policy = {}) {
    add(std::move(name), CallKind::Command, fn, std::move(policy));
  }
  // A command whose remote calls are checked on their decoded arguments before the body runs:
  // `accept(self, sender, args...)` returning false refuses the call, which counts as a
  // violation like malformed arguments. Local calls are not checked.
  template <class C, class... P, class F>
    requires std::is_base_of_v<C, Self> &&
             std::is_invocable_r_v<bool, F, Self&, const NetConnection&, const std::decay_t<P>&...>
  void command(std::string name, void (C::*fn)(P...), CallPolicy policy, F accept) {
    add(std::move(name), CallKind::Command, fn, std::move(policy), std::move(accept));
  }
  template <class C, class... P>
    requires std::is_base_of_v<C, Self>
  void clientRpc(std::string name, void (C::*fn)(P...), CallPolicy policy = {}) {
    add(std::move(name), CallKind::ClientRpc, fn, std::move(policy));
  }
  template <class C, class... P>
    requires std::is_base_of_v<C, Self>
  void targetRpc(std::string name, void (C::*fn)(P...), CallPolicy policy = {}) {
    add(std::move(name), CallKind::TargetRpc, fn, std::move(policy));
  }

 private:
  template <class C, class... P, class F = std::nullptr_t>
  void add(std::string name, CallKind kind, void (C::*fn)(P...), CallPolicy policy, F accept = nullptr) {
    NetCallEntry e;
    e.name = std::move(name);
    e.kind = kind;
    e.policy = std::move(policy);
    e.key = CallKey::of(fn);
    e.invoke = [fn, accept](NetComponent* c, NetReader& r, [[maybe_unused]] size_t cap) {
      std::tuple<std::decay_t<P>...> args{detail::readArg<P>(r, cap)...};
      if (!r.finishedCleanly()) return false;
      if constexpr (!std::is_null_pointer_v<F>) {
        Self* self = static_cast<Self*>(c);
        if (const NetConnection* from = self->commandSender())
          if (!std::apply([&](const auto&... a) { return accept(*self, *from, a...); }, args)) return false;
      } else {
        (void)accept;
      }
      std::apply([&](auto&&... a) { (static_cast<Self*>(c)->*fn)(std::move(a)...); }, std::move(args));
      return true;
    };
    for (auto& old : table_.calls)
      if (old.name == e.name) {
        old = std::move(e);
        return;
      }
    table_.calls.push_back(std::move(e));
  }

  template <class C, class T>
  void add(const char* name, Synced<T> C::*member, uint32_t bit, bool shared) {
    NetField f;
    f.name = name;
    f.bit = bit;
    f.shared = shared;
    f.access = [member](NetComponent& c) -> SyncedBase& { return static_cast<Self&>(c).*member; };
    f.write = [member](const NetComponent& c, NetWriter& w) { (static_cast<const Self&>(c).*member).write(w); };
    f.read = [member](NetComponent& c, NetReader& r, bool hook) { (static_cast<Self&>(c).*member).read(r, hook); };
    level_.fields.push_back(std::move(f));
  }

  NetTable& table_;
  NetLevel& level_;
};

template <class Self>
concept DescribesNet = requires(NetOps<Self>& n) { Self::describeNet(n); };

// The table of Self: its base's levels and calls, then its own level (when it declares values)
// and calls. Built once per class.
template <class Self>
const NetTable* netTableOf(const NetTable* baseTable) {
  if constexpr (DescribesNet<Self>) {
    static const NetTable table = [baseTable] {
      NetTable t;
      if (baseTable) t = *baseTable;
      NetLevel own;
      own.className = Self::staticType()->name;
      NetOps<Self> ops(t, own);
      Self::describeNet(ops);
      checkNetLevel(t, own);
      if (!own.fields.empty()) t.levels.push_back(std::move(own));
      return t;
    }();
    return &table;
  } else {
    return baseTable;
  }
}

// ---- the component ----

class NetComponent : public Component {
  VALKOR_ABSTRACT_COMPONENT(NetComponent, Component)

 public:
  // Real seconds between two updates of this component's state; 0 or less: the server's
  // net.send_interval.
  float sendInterval = 0;

  virtual const NetTable* netTable() const { return nullptr; }

  NetIdentity* identity() const;
  NetworkManager* net() const;
  uint32_t netId() const;
  // The world runs a server (dedicated or host).
  bool isServer() const;
  // The world runs a client (pure or the host's own).
  bool isClient() const;
  bool isLocalPlayer() const;
  bool hasAuthority() const;
  // The connection that owns this object on the server, or null.
  NetConnection* connectionToClient() const;

  uint32_t dirtyBits() const { return dirtyBits_; }
  double lastSendTime = -1e9;  // real time of the last update sent (server)
  void setDirtyBit(uint32_t bit);
  void clearDirtyBits() { dirtyBits_ = 0; }

  // Binds every value the class's table registers to this component (after a clone).
  void bindSyncedValues();

  // Wire sections of this component, by its levels.
  void writeFull(NetWriter& w) const;
  void writeDelta(NetWriter& w) const { writeDelta(w, dirtyBits_); }
  // A delta of the values whose bits are in `mask` (a valid delta with that mask).
  void writeDelta(NetWriter& w, uint32_t mask) const;
  // The bits of values that may travel unreliably (the newest replaces the older, nothing is
  // resent): a delta of these alone goes on the unreliable channel.
  virtual uint32_t unreliableBits() const { return 0; }
  void readFull(NetReader& r);
  void readDelta(NetReader& r);

  // Network lifecycle hooks.
  virtual void onStartServer() {}
  virtual void onStartClient() {}
  virtual void onStartAuthority() {}
  virtual void onStartLocalPlayer() {}

  // Calls by member function.
  template <class C, class... P, class... A>
  void command(void (C::*fn)(P...), A&&... args) {
    invoke(CallKind::Command, nullptr, CallKey::of(fn), [&] { (static_cast<C*>(this)->*fn)(args...); },
           [&](NetWriter& w, [[maybe_unused]] size_t cap) { (detail::writeArg(w, static_cast<std::decay_t<P>>(args), cap), ...); });
  }
  template <class C, class... P, class... A>
  void rpc(void (C::*fn)(P...), A&&... args) {
    invoke(CallKind::ClientRpc, nullptr, CallKey::of(fn), [&] { (static_cast<C*>(this)->*fn)(args...); },
           [&](NetWriter& w, [[maybe_unused]] size_t cap) { (detail::writeArg(w, static_cast<std::decay_t<P>>(args), cap), ...); });
  }
  template <class C, class... P, class... A>
  void target(NetConnection* to, void (C::*fn)(P...), A&&... args) {
    invoke(CallKind::TargetRpc, to, CallKey::of(fn), [&] { (static_cast<C*>(this)->*fn)(args...); },
           [&](NetWriter& w, [[maybe_unused]] size_t cap) { (detail::writeArg(w, static_cast<std::decay_t<P>>(args), cap), ...); });
  }

  // The remote connection whose command is running now, or null for a local call.
  NetConnection* commandSender() const;

 private:
  friend class SyncedBase;
  void invoke(CallKind kind, NetConnection* to, CallKey key, CallRef<void()> local,
              CallRef<void(NetWriter&, size_t)> encode);
  uint32_t dirtyBits_ = 0;
};

}  // namespace valkor

// A registered member and its name, spelled once: n.sync(VALKOR_SYNCED(Door, Open), 0),
// n.command(VALKOR_CALL(Door, CmdToggle), CallPolicy::Rare()).
#define VALKOR_SYNCED(Class, member) #member, &Class::member
#define VALKOR_CALL(Class, member) #member, &Class::member

// A networked component class; its clone binds its synchronised values to the clone.
#define VALKOR_NET_COMPONENT(Self, Base)                                               \
  VALKOR_COMPONENT_TYPE(Self, Base)                                                    \
 public:                                                                               \
  using Super [[maybe_unused]] = Base;                                                \
  std::unique_ptr<::valkor::Component> clone() const override {                       \
    auto copy = std::make_unique<Self>(*this);                                         \
    copy->bindSyncedValues();                                                          \
    return copy;                                                                       \
  }                                                                                    \
  const char* typeName() const override { return #Self; }                             \
  const ::valkor::OpsTable* opsTable() const override {                               \
    return ::valkor::opsTableOf<Self>(Base::opsTable());                               \
  }                                                                                    \
  const ::valkor::NetTable* netTable() const override {                               \
    return ::valkor::netTableOf<Self>(Base::netTable());                               \
  }                                                                                    \
                                                                                       \
 private:

// For a networked base class that is never instantiated itself.
#define VALKOR_ABSTRACT_NET_COMPONENT(Self, Base)                                      \
  VALKOR_ABSTRACT_COMPONENT(Self, Base)                                                \
 public:                                                                               \
  const ::valkor::NetTable* netTable() const override {                               \
    return ::valkor::netTableOf<Self>(Base::netTable());                               \
  }                                                                                    \
                                                                                       \
 private:
