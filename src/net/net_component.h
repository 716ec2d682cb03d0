#pragma once
// Networked components. A NetComponent owns a section of its object's stream; its class levels
// declare their synchronised values and calls once:
//
//   class Door : public NetComponent {
//     VALKOR_NET_COMPONENT(Door, NetComponent)
//    public:
//     Synced<bool> Open{this, 0, false, &Door::OnOpenChanged};   // dirty bit 0, change hook
//     void OnOpenChanged(bool v);
//     void CmdToggle();
//     void RpcSlam(float force);
//     static void describeNet(NetOps<Door>& n) {
//       n.sync(&Door::Open);
//       n.command("CmdToggle", &Door::CmdToggle);
//       n.clientRpc("RpcSlam", &Door::RpcSlam);
//     }
//   };
//   ...  command(&Door::CmdToggle);  rpc(&Door::RpcSlam, 2.f);  target(conn, &X::TargetY, ...);
//
// Full state: every level's values, root level first, in declaration order, no masks.
// Delta: each level that declares synchronised values writes the whole dirty mask (packed), then
// its own dirty values in declaration order (which is bit order); a level without values writes
// nothing. One dirty mask per component instance is shared by all its levels.

#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "engine/engine.h"
#include "net/codec.h"
#include "net/transport.h"

namespace valkor {

class NetComponent;
class NetIdentity;
class NetworkManager;
struct NetConnection;

// ---- synchronised values ----

class SyncedBase {
 public:
  uint32_t bit() const { return bit_; }

 protected:
  SyncedBase(NetComponent* owner, uint32_t bit);
  SyncedBase(const SyncedBase&) = default;
  NetComponent* owner() const {
    return reinterpret_cast<NetComponent*>(const_cast<char*>(reinterpret_cast<const char*>(this)) + offset_);
  }
  // Marks the bit; true when the value was set where the server is active.
  bool markChanged();

 private:
  // Distance from this value to its component. A copied component keeps the layout, so the copy's
  // values find their own component without being told.
  std::ptrdiff_t offset_;
  uint32_t bit_;
};

template <class T>
class Synced : public SyncedBase {
 public:
  using Hook = void (NetComponent::*)(T);

  template <class C>
  Synced(C* owner, uint32_t bit, T initial = T{}, void (C::*hook)(T) = nullptr)
      : SyncedBase(static_cast<NetComponent*>(owner), bit),
        value_(std::move(initial)),
        hook_(static_cast<Hook>(hook)) {}
  Synced(const Synced&) = default;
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
    if (v == value_) return;
    value_ = v;
    if (markChanged() && hook_) (owner()->*hook_)(value_);
  }

  // Wire side: a received value is stored and handed to the hook (updates only).
  void write(NetWriter& w) const { wire::write(w, value_); }
  void read(NetReader& r, bool runHook) {
    T v = wire::readValue<T>(r);
    if (r.failed()) return;
    value_ = std::move(v);
    if (runHook && hook_) (owner()->*hook_)(value_);
  }

 private:
  T value_;
  Hook hook_;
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

struct NetLevel {
  std::vector<std::function<SyncedBase&(NetComponent&)>> fields;
  std::vector<std::function<void(const NetComponent&, NetWriter&)>> writers;
  std::vector<std::function<void(NetComponent&, NetReader&, bool)>> readers;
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
};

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

  template <class C, class T>
    requires std::is_base_of_v<C, Self>
  void sync(Synced<T> C::*member) {
    level_.fields.push_back([member](NetComponent& c) -> SyncedBase& {
      return static_cast<Self&>(c).*member;
    });
    level_.writers.push_back([member](const NetComponent& c, NetWriter& w) {
      (static_cast<const Self&>(c).*member).write(w);
    });
    level_.readers.push_back([member](NetComponent& c, NetReader& r, bool hook) {
      (static_cast<Self&>(c).*member).read(r, hook);
    });
  }

  template <class C, class... P>
    requires std::is_base_of_v<C, Self>
  void command(std::string name, void (C::*fn)(P...), CallPolicy policy = {}) {
    add(std::move(name), CallKind::Command, fn, std::move(policy));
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
  template <class C, class... P>
  void add(std::string name, CallKind kind, void (C::*fn)(P...), CallPolicy policy) {
    NetCallEntry e;
    e.name = std::move(name);
    e.kind = kind;
    e.policy = std::move(policy);
    e.key = CallKey::of(fn);
    e.invoke = [fn](NetComponent* c, NetReader& r, [[maybe_unused]] size_t cap) {
      std::tuple<std::decay_t<P>...> args{detail::readArg<P>(r, cap)...};
      if (!r.finishedCleanly()) return false;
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
      NetOps<Self> ops(t, own);
      Self::describeNet(ops);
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
  // Real seconds between two updates of this component's state.
  float sendInterval = 0.1f;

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

  // Wire sections of this component, by its levels.
  void writeFull(NetWriter& w) const;
  void writeDelta(NetWriter& w) const;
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
  void invoke(CallKind kind, NetConnection* to, CallKey key, const std::function<void()>& local,
              const std::function<void(NetWriter&, size_t)>& encode);
  uint32_t dirtyBits_ = 0;
};

}  // namespace valkor

#define VALKOR_NET_COMPONENT(Self, Base)                                               \
  VALKOR_COMPONENT(Self, Base)                                                         \
 public:                                                                               \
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
