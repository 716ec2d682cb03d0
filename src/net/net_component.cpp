/*
 * Ties a component's synchronised values to their dirty bits and moves them to and from the wire.
 * A changed value marks its bit in the component's mask, and on a server the network manager is
 * told; writeDelta later sends what a mask selects and readDelta applies it at the other end. Both
 * ends walk the class table level by level, so their tables must agree. Breaking a table rule or
 * setting an unbound value aborts the program.
 */
#include "net/net_component.h"

#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "net/network_manager.h"

namespace valkor {

// Finds the entry by address: each accessor yields a member of `owner`, and the one that is this
// very object supplies the bit and the name. Without a match the value stays unbound.
void SyncedBase::bindDeclared(NetComponent& owner, const NetTable* table) {
  if (!table) return;
  for (auto& level : table->levels)
    for (auto& f : level.fields)
      if (&f.access(owner) == this) {
        bind(&owner, f.bit, f.name);
        return;
      }
}

void SyncedBase::unbound() const {
  if (name_)
    std::fprintf(stderr,
                 "fatal: set on an unbound copy of %s::%s (bit %u): only a component's clone binds its "
                 "synchronised values\n",
                 class_, name_, bit_);
  else
    std::fprintf(stderr, "fatal: set on a synchronised value of %s that its describeNet never registers\n",
                 class_);
  std::fflush(stderr);
  std::abort();
}

// The bit is set on a client too, but the false result there keeps Synced::set from running the
// change hook.
bool SyncedBase::markChanged() {
  NetComponent* c = owner();
  c->setDirtyBit(bit_);
  return c->isServer();
}

void netTableError(const char* className, const std::string& what) {
  std::fprintf(stderr, "fatal: networked table of %s: %s\n", className, what.c_str());
  std::fflush(stderr);
  std::abort();
}

void checkNetLevel(const NetTable& base, const NetLevel& own) {
  uint32_t baseBits = 0;
  for (auto& level : base.levels)
    for (auto& f : level.fields) baseBits |= 1u << f.bit;
  const NetField* previous = nullptr;
  for (auto& f : own.fields) {
    // Has to come before the shift below: shifting a 32-bit value by 32 or more is undefined.
    if (f.bit >= 32) netTableError(own.className, fmt::format("{} on bit {}: bits stay below 32", f.name, f.bit));
    // Equal bits fail as well: with bits 0, 2, 2 the third value stops the program, since 2 <= 2.
    if (previous && f.bit <= previous->bit)
      netTableError(own.className, fmt::format("{} on bit {} after {} on bit {}: bits rise in registration order",
                                               f.name, f.bit, previous->name, previous->bit));
    if (!f.shared && (baseBits & (1u << f.bit)))
      netTableError(own.className,
                    fmt::format("{} on bit {}, which a base level uses: declare it with syncShared", f.name, f.bit));
    if (base.field(f.name))
      netTableError(own.className, fmt::format("{} is registered by a base level already", f.name));
    for (auto& g : own.fields)
      if (&g != &f && std::string_view(g.name) == f.name)
        netTableError(own.className, fmt::format("{} is registered twice", f.name));
    previous = &f;
  }
}

void NetComponent::bindSyncedValues() {
  const NetTable* t = netTable();
  if (!t) return;
  for (auto& level : t->levels)
    for (auto& f : level.fields) f.access(*this).bind(this, f.bit, f.name);
}

void NetComponent::setDirtyBit(uint32_t bit) {
  dirtyBits_ |= (1u << bit);
  if (NetworkManager* n = net(); n && n->isServer()) n->noteDirty(*this);
}

// handleTable() is tested before object() or world() is used; when it is null, the queries below
// fall back to 0, false or null.
NetIdentity* NetComponent::identity() const {
  return handleTable() ? object().getComponent<NetIdentity>() : nullptr;
}

NetworkManager* NetComponent::net() const {
  return handleTable() ? NetworkManager::find(world()) : nullptr;
}

uint32_t NetComponent::netId() const {
  NetIdentity* id = identity();
  return id ? id->netId : 0;
}

bool NetComponent::isServer() const {
  NetworkManager* n = net();
  return n && n->isServer();
}

bool NetComponent::isClient() const {
  NetworkManager* n = net();
  return n && n->isClient();
}

bool NetComponent::isLocalPlayer() const {
  NetIdentity* id = identity();
  return id && id->isLocalPlayer;
}

bool NetComponent::hasAuthority() const {
  NetIdentity* id = identity();
  return id && id->hasAuthority;
}

NetConnection* NetComponent::connectionToClient() const {
  NetIdentity* id = identity();
  NetworkManager* n = net();
  return id && n && n->isServer() && id->ownerConnection >= 0 ? n->connection(id->ownerConnection)
                                                              : nullptr;
}

NetConnection* NetComponent::commandSender() const {
  NetworkManager* n = net();
  return n ? n->currentSender() : nullptr;
}

void NetComponent::writeFull(NetWriter& w) const {
  const NetTable* t = netTable();
  if (!t) return;
  for (auto& level : t->levels)
    for (auto& f : level.fields) f.write(*this, w);
}

void NetComponent::writeDelta(NetWriter& w, uint32_t mask) const {
  const NetTable* t = netTable();
  if (!t) return;
  for (auto& level : t->levels) {
    // Each level repeats the full mask, not just its own bits. With bit 0 in the base level, bit 2
    // in the derived one and mask 5, the stream is 5, value 0, 5, value 2. A bit shared by both
    // levels sends a value from each.
    w.writePacked(mask);
    for (auto& f : level.fields)
      if (mask & (1u << f.bit)) f.write(*this, w);
  }
}

// Passes false to each read, so initial state is stored without running change hooks.
void NetComponent::readFull(NetReader& r) {
  const NetTable* t = netTable();
  if (!t) return;
  for (auto& level : t->levels)
    for (auto& f : level.fields) f.read(*this, r, false);
}

void NetComponent::readDelta(NetReader& r) {
  const NetTable* t = netTable();
  if (!t) return;
  for (auto& level : t->levels) {
    uint32_t mask = r.readPacked();
    if (r.failed()) return;
    for (auto& f : level.fields)
      if (mask & (1u << f.bit)) f.read(*this, r, true);
  }
}

// `local` and `encode` reach the caller's arguments by reference, so they must not be used after
// this call returns. With no manager neither runs, so the body is not executed locally either.
void NetComponent::invoke(CallKind kind, NetConnection* to, CallKey key, CallRef<void()> local,
                          CallRef<void(NetWriter&, size_t)> encode) {
  NetworkManager* n = net();
  if (!n) {
    world().log().warning(std::string("call on ") + typeName() + " with no network running; not sent");
    return;
  }
  n->invoke(*this, kind, to, key, local, encode);
}

}  // namespace valkor
