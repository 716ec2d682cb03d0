#include "net/net_component.h"

#include "net/network_manager.h"

namespace valkor {

SyncedBase::SyncedBase(NetComponent* owner, uint32_t bit)
    : offset_(reinterpret_cast<char*>(owner) - reinterpret_cast<char*>(this)), bit_(bit) {}

bool SyncedBase::markChanged() {
  NetComponent* c = owner();
  c->setDirtyBit(bit_);
  return c->isServer();
}

void NetComponent::setDirtyBit(uint32_t bit) {
  dirtyBits_ |= (1u << bit);
  if (NetworkManager* n = net(); n && n->isServer()) n->noteDirty(*this);
}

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
    for (auto& write : level.writers) write(*this, w);
}

void NetComponent::writeDelta(NetWriter& w) const {
  const NetTable* t = netTable();
  if (!t) return;
  auto& self = const_cast<NetComponent&>(*this);
  for (auto& level : t->levels) {
    w.writePacked(dirtyBits_);
    for (size_t i = 0; i < level.fields.size(); ++i)
      if (dirtyBits_ & (1u << level.fields[i](self).bit())) level.writers[i](*this, w);
  }
}

void NetComponent::readFull(NetReader& r) {
  const NetTable* t = netTable();
  if (!t) return;
  for (auto& level : t->levels)
    for (auto& read : level.readers) read(*this, r, false);
}

void NetComponent::readDelta(NetReader& r) {
  const NetTable* t = netTable();
  if (!t) return;
  for (auto& level : t->levels) {
    uint32_t mask = r.readPacked();
    if (r.failed()) return;
    for (size_t i = 0; i < level.fields.size(); ++i)
      if (mask & (1u << level.fields[i](*this).bit())) level.readers[i](*this, r, true);
  }
}

void NetComponent::invoke(CallKind kind, NetConnection* to, CallKey key,
                          const std::function<void()>& local,
                          const std::function<void(NetWriter&, size_t)>& encode) {
  NetworkManager* n = net();
  if (!n) {
    world().log().warning(std::string("call on ") + typeName() + " with no network running; not sent");
    return;
  }
  n->invoke(*this, kind, to, key, local, encode);
}

}  // namespace valkor
