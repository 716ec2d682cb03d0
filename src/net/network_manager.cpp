#include "net/network_manager.h"

#include <algorithm>

#include <fmt/format.h>

namespace valkor {

namespace {

struct NetState {
  NetworkManager* manager = nullptr;
};

struct RateLimit {
  double perSecond, burst;
};
constexpr RateLimit kRates[3] = {{60, 120}, {120, 240}, {4, 8}};

const char* kindName(CallKind k) {
  switch (k) {
    case CallKind::Command: return "Command";
    case CallKind::ClientRpc: return "RPC";
    case CallKind::TargetRpc: return "TargetRPC";
  }
  return "?";
}

NetWriter begin(NetMsg type) {
  NetWriter w;
  w.writeU8(static_cast<uint8_t>(type));
  return w;
}

void writeComponentStates(NetWriter& w, const std::vector<NetComponent*>& comps, bool full) {
  w.writePacked(static_cast<uint32_t>(comps.size()));
  NetWriter section;
  for (size_t i = 0; i < comps.size(); ++i) {
    section.clear();
    if (!comps[i]) {
      // A destroyed component's place: an empty section keeps the others' ids.
    } else if (full) {
      comps[i]->writeFull(section);
    } else {
      comps[i]->writeDelta(section);
    }
    w.writePacked(static_cast<uint32_t>(i));
    w.writePacked(static_cast<uint32_t>(section.size()));
    w.writeBytes(section.data());
  }
}

}  // namespace

// ---- NetIdentity ----

void NetIdentity::onDestroy() {
  if (NetworkManager* n = NetworkManager::find(world())) n->forgetIdentity(*this);
}

std::vector<NetComponent*> NetIdentity::netComponents() const {
  if (fixed_.empty()) return object().getComponents<NetComponent>();
  std::vector<NetComponent*> out;
  out.reserve(fixed_.size());
  for (auto& c : fixed_) out.push_back(c.get());
  return out;
}

void NetIdentity::fixComponents() {
  fixed_.clear();
  for (NetComponent* c : object().getComponents<NetComponent>()) fixed_.emplace_back(c);
}

// ---- set-up ----

NetworkManager::NetworkManager(World& world) : world_(world) {
  world_.state<NetState>().manager = this;
  sceneSub_ = world_.subscribeSceneLoaded([this](const std::string& s) { onSceneLoaded(s); });
}

NetworkManager::~NetworkManager() {
  world_.unsubscribeSceneLoaded(sceneSub_);
  if (world_.state<NetState>().manager == this) world_.state<NetState>().manager = nullptr;
}

NetworkManager& NetworkManager::of(World& world) {
  if (NetworkManager* n = find(world)) return *n;
  return world.addSystem<NetworkManager>(world);
}

NetworkManager* NetworkManager::find(World& world) { return world.state<NetState>().manager; }

void NetworkManager::reset() {
  if (transport_) transport_->flush();
  transport_.reset();
  server_ = client_ = welcomed_ = false;
  serverPeer_ = 0;
  localConnectionId_ = -1;
  connections_.clear();
  pendingDestroys_.clear();
  changed_.clear();
  clientAwaitingScene_ = false;
  // Objects that outlive the session forget their ids: the next session numbers from 1 again.
  for (auto& [netId, s] : spawned_)
    if (NetIdentity* id = s.identity.get()) {
      id->netId = 0;
      id->updateQueued = false;
    }
  spawned_.clear();
}

bool NetworkManager::startHost(std::unique_ptr<Transport> listener, const std::string& scene,
                               const std::string& userId, const std::string& userName) {
  if (!startServer(std::move(listener), scene)) return false;
  client_ = true;
  localConnectionId_ = 0;
  NetConnection& local = connections_[0];
  local.connectionId = 0;
  local.isLocal = true;
  local.greeted = true;
  local.userId = userId.substr(0, kMaxUserIdBytes);
  local.userName = userName.substr(0, kMaxUserNameBytes);
  return true;
}

bool NetworkManager::startServer(std::unique_ptr<Transport> listener, const std::string& scene) {
  if (!listener) {
    world_.log().error("cannot start the server: no transport");
    return false;
  }
  stop();
  transport_ = std::move(listener);
  server_ = true;
  serverScene_ = scene;
  nextNetId_ = 1;
  nextConnectionId_ = 1;
  sceneSeq_ = 0;
  world_.loadScene(scene);
  return true;
}

bool NetworkManager::startClient(std::unique_ptr<Transport> toServer, const std::string& userId,
                                 const std::string& userName) {
  if (!toServer) {
    world_.log().error("cannot start the client: no transport");
    return false;
  }
  stop();
  transport_ = std::move(toServer);
  client_ = true;
  disconnectReason_.clear();
  userId_ = userId.substr(0, kMaxUserIdBytes);
  userName_ = userName.substr(0, kMaxUserNameBytes);
  return true;
}

void NetworkManager::stop() {
  if (!active()) return;
  if (server_) {
    for (auto& [id, conn] : connections_)
      if (!conn.isLocal) {
        NetWriter w = begin(NetMsg::Bye);
        w.writeString("server stopped");
        sendTo(conn, Channel::Reliable, w);
        transport_->disconnect(conn.peer);
      }
  } else if (client_ && transport_) {
    NetWriter w = begin(NetMsg::Bye);
    w.writeString("client left");
    sendToServer(Channel::Reliable, w);
    transport_->disconnect(serverPeer_);
  }
  reset();
}

TransportStats NetworkManager::transportStats() const { return transport_ ? transport_->stats() : TransportStats{}; }

NetConnection* NetworkManager::connection(int connectionId) {
  auto it = connections_.find(connectionId);
  return it == connections_.end() ? nullptr : &it->second;
}

std::vector<NetConnection*> NetworkManager::connections() {
  std::vector<NetConnection*> out;
  for (auto& [id, c] : connections_) out.push_back(&c);
  return out;
}

NetConnection* NetworkManager::byPeer(PeerId peer) {
  for (auto& [id, c] : connections_)
    if (!c.isLocal && c.peer == peer) return &c;
  return nullptr;
}

SceneObject* NetworkManager::spawnedObject(uint32_t netId) const {
  auto it = spawned_.find(netId);
  return it == spawned_.end() ? nullptr : it->second.object.get();
}

// ---- scenes ----

void NetworkManager::serverChangeScene(const std::string& scene) {
  if (!server_) return;
  world_.loadScene(scene);
}

void NetworkManager::onSceneLoaded(const std::string& scene) {
  if (server_) {
    serverScene_ = scene;
    ++sceneSeq_;
    for (auto& [id, conn] : connections_) {
      conn.ready = false;
      if (!conn.isLocal && conn.greeted) {
        NetWriter w = begin(NetMsg::Scene);
        w.writeString(scene);
        w.writePacked(sceneSeq_);
        sendTo(conn, Channel::Reliable, w);
      }
    }
    if (onServerSceneChanged) onServerSceneChanged(scene);
    if (NetConnection* local = localConnection()) readyConnection(*local);
  } else if (client_ && clientAwaitingScene_) {
    clientAwaitingScene_ = false;
    if (onClientSceneChanged) onClientSceneChanged(scene);
    NetWriter w = begin(NetMsg::Ready);
    w.writeString(scene);
    w.writePacked(clientSceneSeq_);
    sendToServer(Channel::Reliable, w);
  }
}

void NetworkManager::readyConnection(NetConnection& conn) {
  conn.ready = true;
  if (!conn.isLocal)
    for (auto& [netId, s] : spawned_)
      if (s.announced && s.object) sendSpawn(conn, s);
  if (onServerAddPlayer) onServerAddPlayer(conn);
}

// ---- spawning ----

bool NetworkManager::spawn(SceneObject* object, NetConnection* owner) {
  if (!server_ || !object) return false;
  auto* id = object->getComponent<NetIdentity>();
  if (!id) {
    world_.log().error("cannot spawn " + object->name + ": it has no NetIdentity");
    return false;
  }
  if (object->templateName().empty()) {
    world_.log().error("cannot spawn " + object->name + ": it was not made from a template");
    return false;
  }
  if (id->netId != 0) return true;
  id->netId = nextNetId_++;
  id->ownerConnection = owner ? owner->connectionId : -1;
  id->fixComponents();
  spawned_[id->netId] = {object, id, false};
  if (client_) {
    id->hasAuthority = owner && owner->isLocal;
    id->isLocalPlayer = owner && owner->isLocal && owner->playerObject.get() == object;
  }
  startLocalHooks(*id, true);
  return true;
}

void NetworkManager::startLocalHooks(NetIdentity& id, bool fresh) {
  // Inside a batch the components have not had onCreate yet: the network hooks come after it.
  Ref<NetIdentity> ref(&id);
  world_.afterBatch([this, ref, fresh] {
    NetIdentity* idp = ref.get();
    if (!idp) return;
    for (NetComponent* c : idp->netComponents()) {
      if (!c) continue;
      if (fresh && server_) c->onStartServer();
      if (fresh && client_) c->onStartClient();
    }
    for (NetComponent* c : idp->netComponents()) {
      if (!c) continue;
      if (fresh && idp->hasAuthority) c->onStartAuthority();
      if (idp->isLocalPlayer) c->onStartLocalPlayer();
    }
  });
}

void NetworkManager::setOwner(SceneObject* object, NetConnection* owner) {
  if (!server_ || !object) return;
  auto* id = object->getComponent<NetIdentity>();
  if (!id) return;
  if (id->netId == 0) {
    spawn(object, owner);
    return;
  }
  int previous = id->ownerConnection;
  id->ownerConnection = owner ? owner->connectionId : -1;
  bool wasAuthority = id->hasAuthority, wasLocalPlayer = id->isLocalPlayer;
  if (client_) {
    NetConnection* local = localConnection();
    id->hasAuthority = owner && owner->isLocal;
    id->isLocalPlayer = owner && owner->isLocal && local && local->playerObject.get() == object;
  }
  auto& s = spawned_[id->netId];
  if (s.announced) {
    for (int cid : {previous, id->ownerConnection})
      if (NetConnection* c = connection(cid); c && !c->isLocal && c->ready) sendOwner(*c, *id);
  }
  if (client_) {
    for (NetComponent* c : id->netComponents()) {
      if (!c) continue;
      if (id->hasAuthority && !wasAuthority) c->onStartAuthority();
      if (id->isLocalPlayer && !wasLocalPlayer) c->onStartLocalPlayer();
    }
  }
}

bool NetworkManager::addPlayerForConnection(NetConnection& conn, SceneObject* object) {
  if (!object) return false;
  if (conn.playerObject && conn.playerObject.get() != object) {
    world_.log().warning(fmt::format("connection {} already has a player object", conn.connectionId));
    return false;
  }
  return replacePlayerForConnection(conn, object);
}

bool NetworkManager::replacePlayerForConnection(NetConnection& conn, SceneObject* object) {
  if (!server_ || !object || !object->getComponent<NetIdentity>()) return false;
  SceneObject* old = conn.playerObject.get();
  conn.playerObject = object;
  if (old && old != object) {
    if (auto* oid = old->getComponent<NetIdentity>()) {
      if (conn.isLocal) oid->isLocalPlayer = false;
      setOwner(old, nullptr);
    }
  }
  setOwner(object, &conn);
  return true;
}

void NetworkManager::forgetIdentity(NetIdentity& id) {
  if (id.netId == 0) return;
  auto it = spawned_.find(id.netId);
  if (it == spawned_.end() || it->second.identity.get() != &id) return;
  if (server_ && it->second.announced) pendingDestroys_.push_back(id.netId);
  spawned_.erase(it);
}

// ---- calls ----

void NetworkManager::invoke(NetComponent& c, CallKind kind, NetConnection* to, CallKey key,
                            const std::function<void()>& local,
                            const std::function<void(NetWriter&, size_t)>& encode) {
  const NetTable* table = c.netTable();
  uint32_t index = 0;
  const NetCallEntry* e = table ? table->find(key, &index) : nullptr;
  if (!e || e->kind != kind) {
    world_.log().error(fmt::format("{} is not a registered {} of {}", e ? e->name : "call", kindName(kind),
                                   c.typeName()));
    return;
  }
  NetIdentity* id = c.identity();
  auto header = [&](NetMsg type) {
    NetWriter w = begin(type);
    w.writePacked(id->netId);
    auto comps = spawned_.count(id->netId) ? id->netComponents() : std::vector<NetComponent*>{};
    auto pos = std::find(comps.begin(), comps.end(), &c);
    w.writePacked(static_cast<uint32_t>(pos - comps.begin()));
    w.writePacked(index);
    // Strings are cut where the receiver's reader would refuse them: the call's cap on the
    // server, the general cap on clients.
    encode(w, kind == CallKind::Command ? e->policy.stringCap : kDefaultStringCap);
    return w;
  };

  switch (kind) {
    case CallKind::Command: {
      if (server_) {
        // Where the server is active a command runs at once, whoever owns the object.
        NetConnection* prev = currentSender_;
        currentSender_ = nullptr;
        local();
        currentSender_ = prev;
        return;
      }
      if (!client_ || !welcomed_) {
        world_.log().warning("Command function " + e->name + " called with no network running.");
        return;
      }
      if (e->policy.serverOnly) {
        world_.log().warning("Command function " + e->name + " is issued by the server only.");
        return;
      }
      if (!id || id->netId == 0 || (e->policy.requireOwner && !id->hasAuthority)) {
        world_.log().warning("Trying to send command for object without authority.");
        return;
      }
      sendToServer(e->policy.channel, header(NetMsg::Command));
      return;
    }
    case CallKind::ClientRpc: {
      if (!server_) {
        world_.log().error("RPC Function " + e->name + " called on client.");
        return;
      }
      if (client_) local();
      if (!id || id->netId == 0 || !spawned_.count(id->netId)) return;
      announce(id->netId);
      sendToReady(e->policy.channel, header(NetMsg::Call));
      ++stats_.callsSent;
      return;
    }
    case CallKind::TargetRpc: {
      if (!server_) {
        world_.log().error("TargetRPC Function " + e->name + " called on client.");
        return;
      }
      if (!to) {
        world_.log().warning("TargetRPC Function " + e->name + " has no connection to go to.");
        return;
      }
      if (to->isLocal) {
        local();
        return;
      }
      if (!id || id->netId == 0 || !spawned_.count(id->netId)) return;
      announce(id->netId);
      if (to->ready) {
        sendTo(*to, e->policy.channel, header(NetMsg::Target));
        ++stats_.callsSent;
      }
      return;
    }
  }
}

// ---- sending ----

void NetworkManager::sendTo(NetConnection& conn, Channel ch, const NetWriter& w) {
  if (conn.isLocal || !transport_) return;
  transport_->send(conn.peer, ch, w.data());
}

void NetworkManager::sendToReady(Channel ch, const NetWriter& w) {
  for (auto& [id, conn] : connections_)
    if (!conn.isLocal && conn.ready) sendTo(conn, ch, w);
}

void NetworkManager::sendToServer(Channel ch, const NetWriter& w) {
  if (transport_) transport_->send(serverPeer_, ch, w.data());
}

void NetworkManager::announce(uint32_t netId) {
  auto it = spawned_.find(netId);
  if (it == spawned_.end() || it->second.announced) return;
  Spawned& s = it->second;
  s.announced = true;
  if (!s.object) return;
  for (auto& [cid, conn] : connections_)
    if (!conn.isLocal && conn.ready) sendSpawn(conn, s);
  // The initial state carried every value; nothing is left to send as an update.
  for (NetComponent* c : s.identity->netComponents())
    if (c) c->clearDirtyBits();
}

void NetworkManager::sendSpawn(NetConnection& conn, Spawned& s) {
  SceneObject* o = s.object.get();
  NetIdentity* id = s.identity.get();
  if (!o || !id) return;
  NetWriter w = begin(NetMsg::Spawn);
  w.writePacked(id->netId);
  w.writeString(o->templateName());
  w.writeBool(id->ownerConnection == conn.connectionId);
  w.writeBool(conn.playerObject.get() == o);
  w.writeVec3(o->transform.position());
  w.writeQuat(o->transform.rotation());
  writeComponentStates(w, id->netComponents(), true);
  sendTo(conn, Channel::Reliable, w);
  ++stats_.spawnsSent;
}

void NetworkManager::sendOwner(NetConnection& conn, NetIdentity& id) {
  NetWriter w = begin(NetMsg::Owner);
  w.writePacked(id.netId);
  w.writeBool(id.ownerConnection == conn.connectionId);
  w.writeBool(conn.playerObject.get() == &id.object());
  sendTo(conn, Channel::Reliable, w);
}

void NetworkManager::flushSpawns() {
  std::vector<uint32_t> fresh;
  for (auto& [netId, s] : spawned_)
    if (!s.announced) fresh.push_back(netId);
  for (uint32_t netId : fresh) announce(netId);
}

void NetworkManager::noteDirty(NetComponent& c) {
  NetIdentity* id = c.identity();
  if (!id || id->netId == 0 || id->updateQueued) return;
  id->updateQueued = true;
  changed_.push_back(id->netId);
}

void NetworkManager::flushUpdates() {
  bool anyRemote = std::any_of(connections_.begin(), connections_.end(),
                               [](auto& kv) { return !kv.second.isLocal && kv.second.ready; });
  double now = world_.time().realtimeSinceStartup;
  NetWriter section;
  auto isDue = [now](const NetComponent* c) { return c->dirtyBits() && now - c->lastSendTime >= c->sendInterval; };
  // Objects leave the list once nothing of theirs is dirty; one still waiting for its interval
  // stays for a later frame.
  changedNext_.clear();
  std::sort(changed_.begin(), changed_.end());  // in id order, as the clients have always seen them
  for (uint32_t netId : changed_) {
    auto it = spawned_.find(netId);
    if (it == spawned_.end()) continue;
    Spawned& s = it->second;
    SceneObject* o = s.object.get();
    NetIdentity* identity = s.identity.get();
    if (!identity || !o) continue;
    bool dirty = false, due = false;
    for (auto& c : o->components())
      if (auto* nc = c->as<NetComponent>()) {
        dirty |= nc->dirtyBits() != 0;
        due |= isDue(nc);
      }
    if (!s.announced || (dirty && !due)) {
      changedNext_.push_back(netId);
      continue;
    }
    identity->updateQueued = false;
    if (!due) continue;
    auto comps = identity->netComponents();
    if (!anyRemote) {
      for (NetComponent* c : comps)
        if (c && isDue(c)) {
          c->clearDirtyBits();
          c->lastSendTime = now;
        }
    } else {
      NetWriter w = begin(NetMsg::Update);
      w.writePacked(netId);
      uint32_t count = 0;
      NetWriter body;
      for (size_t i = 0; i < comps.size(); ++i) {
        NetComponent* c = comps[i];
        if (!c || !isDue(c)) continue;
        section.clear();
        c->writeDelta(section);
        body.writePacked(static_cast<uint32_t>(i));
        body.writePacked(static_cast<uint32_t>(section.size()));
        body.writeBytes(section.data());
        c->clearDirtyBits();
        c->lastSendTime = now;
        ++count;
      }
      w.writePacked(count);
      w.writeBytes(body.data());
      sendToReady(Channel::Reliable, w);
      ++stats_.updatesSent;
    }
    // A component whose interval has not come round yet keeps the object on the list.
    for (NetComponent* c : comps)
      if (c && c->dirtyBits()) {
        identity->updateQueued = true;
        changedNext_.push_back(netId);
        break;
      }
  }
  changed_.swap(changedNext_);
}

void NetworkManager::flushDestroys() {
  for (uint32_t netId : pendingDestroys_) {
    NetWriter w = begin(NetMsg::Destroy);
    w.writePacked(netId);
    sendToReady(Channel::Reliable, w);
  }
  pendingDestroys_.clear();
}

// ---- frame ----

void NetworkManager::onInbox() {
  if (!transport_) return;
  transport_->setTime(world_.time().realtimeSinceStartup);
  pollTransport();
}

void NetworkManager::onEndOfFrame() {
  if (!transport_) return;
  if (server_) {
    flushSpawns();
    flushUpdates();
    flushDestroys();
  }
  transport_->flush();
}

void NetworkManager::pollTransport() {
  // Bounded per frame so a flood cannot starve the game; the rest waits for the next frame.
  for (int i = 0; i < 4096 && transport_; ++i) {
    auto ev = transport_->poll();
    if (!ev) break;
    switch (ev->type) {
      case TransportEvent::Type::Connected:
        if (server_) {
          int id = nextConnectionId_++;
          NetConnection& c = connections_[id];
          c.connectionId = id;
          c.peer = ev->peer;
          c.lastViolationDecay = world_.time().realtimeSinceStartup;
        } else if (client_) {
          serverPeer_ = ev->peer;
          NetWriter w = begin(NetMsg::Hello);
          w.writePacked(kProtocolVersion);
          w.writeString(userId_, kMaxUserIdBytes);
          w.writeString(userName_, kMaxUserNameBytes);
          sendToServer(Channel::Reliable, w);
        }
        break;
      case TransportEvent::Type::Disconnected:
        if (server_) {
          if (NetConnection* c = byPeer(ev->peer)) {
            int id = c->connectionId;
            if (c->greeted && onServerDisconnect) onServerDisconnect(*c);
            if (NetConnection* again = connection(id)) {
              if (SceneObject* p = again->playerObject.get()) world_.destroy(p);
              connections_.erase(id);
            }
          }
        } else if (client_) {
          std::string why = welcomed_ ? "connection to the server lost" : "could not reach the server";
          world_.log().warning(why);
          reset();
          disconnectReason_ = why;
          if (onClientDisconnect) onClientDisconnect(why);
          return;
        }
        break;
      case TransportEvent::Type::Data:
        if (server_)
          handleServerMessage(ev->peer, ev->channel, ev->data);
        else if (client_)
          handleClientMessage(ev->data);
        break;
    }
  }
}

// ---- server side ----

bool NetworkManager::takeToken(NetConnection& conn, RateClass rate) {
  auto& b = conn.buckets[static_cast<int>(rate)];
  const RateLimit& limit = kRates[static_cast<int>(rate)];
  double now = world_.time().realtimeSinceStartup;
  if (b.last < 0) {
    b.tokens = limit.burst;
  } else {
    b.tokens = std::min(limit.burst, b.tokens + (now - b.last) * limit.perSecond);
  }
  b.last = now;
  if (b.tokens < 1) return false;
  b.tokens -= 1;
  return true;
}

bool NetworkManager::violation(NetConnection& conn, uint64_t NetStats::*counter, const std::string& why,
                               double weight) {
  ++stats_.dropped;
  ++(stats_.*counter);
  double now = world_.time().realtimeSinceStartup;
  conn.violationScore = std::max(0.0, conn.violationScore - (now - conn.lastViolationDecay));
  conn.lastViolationDecay = now;
  conn.violationScore += weight;
  world_.log().warning(fmt::format("dropped a message from connection {}: {}", conn.connectionId, why));
  if (conn.violationScore > violationLimit) {
    ++stats_.disconnectsForViolations;
    disconnect(conn.connectionId, "too many invalid messages");
    return false;
  }
  return true;
}

void NetworkManager::disconnect(int connectionId, const std::string& reason) {
  NetConnection* c = connection(connectionId);
  if (!c || c->isLocal) return;
  world_.log().info(fmt::format("disconnecting connection {}: {}", connectionId, reason));
  NetWriter w = begin(NetMsg::Bye);
  w.writeString(reason);
  sendTo(*c, Channel::Reliable, w);
  if (transport_) {
    transport_->flush();
    transport_->disconnect(c->peer);
  }
  if (c->greeted && onServerDisconnect) onServerDisconnect(*c);
  if (NetConnection* again = connection(connectionId)) {
    if (SceneObject* p = again->playerObject.get()) world_.destroy(p);
    connections_.erase(connectionId);
  }
}

void NetworkManager::handleServerMessage(PeerId peer, Channel channel, std::span<const uint8_t> bytes) {
  NetConnection* conn = byPeer(peer);
  if (!conn) return;
  NetReader r(bytes);
  auto type = static_cast<NetMsg>(r.readU8());
  if (r.failed()) {
    violation(*conn, &NetStats::droppedMalformed, "empty message");
    return;
  }
  if (!conn->greeted && type != NetMsg::Hello) {
    violation(*conn, &NetStats::droppedUnauthorized, "message before the handshake");
    return;
  }
  switch (type) {
    case NetMsg::Hello: {
      uint32_t version = r.readPacked();
      std::string userId = r.readString(kMaxUserIdBytes);
      std::string userName = r.readString(kMaxUserNameBytes);
      if (!r.finishedCleanly() || conn->greeted) {
        violation(*conn, &NetStats::droppedMalformed, "bad handshake");
        return;
      }
      if (version != kProtocolVersion) {
        NetWriter w = begin(NetMsg::Reject);
        w.writeString(fmt::format("protocol {} expected, {} offered", kProtocolVersion, version));
        sendTo(*conn, Channel::Reliable, w);
        disconnect(conn->connectionId, "protocol mismatch");
        return;
      }
      conn->greeted = true;
      conn->userId = std::move(userId);
      conn->userName = std::move(userName);
      NetWriter w = begin(NetMsg::Welcome);
      w.writePacked(static_cast<uint32_t>(conn->connectionId));
      w.writeString(serverScene_);
      w.writePacked(sceneSeq_);
      sendTo(*conn, Channel::Reliable, w);
      if (onServerConnect) onServerConnect(*conn);
      return;
    }
    case NetMsg::Ready: {
      std::string scene = r.readString();
      uint32_t seq = r.readPacked();
      if (!r.finishedCleanly()) {
        violation(*conn, &NetStats::droppedMalformed, "bad ready");
        return;
      }
      // A Ready for an earlier load (also of the same scene) is stale: a newer one is on its way.
      if (scene != serverScene_ || seq != sceneSeq_ || conn->ready) return;
      readyConnection(*conn);
      return;
    }
    case NetMsg::Command: {
      uint32_t netId = r.readPacked();
      uint32_t compIndex = r.readPacked();
      uint32_t callIndex = r.readPacked();
      if (r.failed()) {
        violation(*conn, &NetStats::droppedMalformed, "bad command header");
        return;
      }
      auto it = spawned_.find(netId);
      if (it == spawned_.end() || !it->second.identity) {
        // Usually a race (the object was destroyed while the command was on its way), so it weighs
        // little towards a disconnect.
        violation(*conn, &NetStats::droppedUnknown, fmt::format("command for unknown object {}", netId), 0.25);
        return;
      }
      NetIdentity* id = it->second.identity.get();
      auto comps = id->netComponents();
      if (compIndex >= comps.size() || !comps[compIndex]) {
        violation(*conn, &NetStats::droppedUnknown, "command for an unknown component");
        return;
      }
      NetComponent* c = comps[compIndex];
      const NetTable* t = c->netTable();
      if (!t || callIndex >= t->calls.size() || t->calls[callIndex].kind != CallKind::Command) {
        violation(*conn, &NetStats::droppedUnknown, fmt::format("unknown command {} of {}", callIndex, c->typeName()));
        return;
      }
      const NetCallEntry& e = t->calls[callIndex];
      if (e.policy.serverOnly) {
        violation(*conn, &NetStats::droppedUnauthorized, e.name + " is issued by the server only");
        return;
      }
      if (e.policy.requireOwner && id->ownerConnection != conn->connectionId) {
        violation(*conn, &NetStats::droppedUnauthorized, e.name + " on an object the sender does not own");
        return;
      }
      // The call's own rate class and channel, whatever channel the sender picked.
      if (channel != e.policy.channel) {
        violation(*conn, &NetStats::droppedUnauthorized, e.name + " on the wrong channel");
        return;
      }
      if (!takeToken(*conn, e.policy.rate)) {
        violation(*conn, &NetStats::droppedRate, e.name + " too often");
        return;
      }
      if (e.policy.validate && !e.policy.validate(*c, *conn)) {
        violation(*conn, &NetStats::droppedUnauthorized, e.name + " refused");
        return;
      }
      NetReader args(bytes.subspan(r.position()));
      int connId = conn->connectionId;
      NetConnection* prev = currentSender_;
      currentSender_ = conn;
      WorldScope scope(world_);
      bool ok = e.invoke(c, args, e.policy.stringCap);
      currentSender_ = prev;
      if (!ok) {
        if (NetConnection* again = connection(connId))
          violation(*again, &NetStats::droppedMalformed, e.name + " with malformed arguments");
        return;
      }
      ++stats_.commandsAccepted;
      return;
    }
    case NetMsg::Ping: {
      float t = r.readFloat();
      if (!r.finishedCleanly()) {
        violation(*conn, &NetStats::droppedMalformed, "bad ping");
        return;
      }
      NetWriter w = begin(NetMsg::Pong);
      w.writeFloat(t);
      sendTo(*conn, Channel::Reliable, w);
      return;
    }
    case NetMsg::Bye:
      disconnect(conn->connectionId, "client left");
      return;
    default:
      violation(*conn, &NetStats::droppedUnknown, fmt::format("message type {} is not for the server", int(type)));
      return;
  }
}

// ---- client side ----

void NetworkManager::handleClientMessage(std::span<const uint8_t> bytes) {
  NetReader r(bytes);
  auto type = static_cast<NetMsg>(r.readU8());
  switch (type) {
    case NetMsg::Welcome: clientWelcome(r); return;
    case NetMsg::Reject: {
      std::string why = r.readString();
      world_.log().error("the server refused the connection: " + why);
      reset();
      disconnectReason_ = "refused: " + why;
      if (onClientDisconnect) onClientDisconnect(why);
      return;
    }
    case NetMsg::Scene: {
      std::string scene = r.readString();
      uint32_t seq = r.readPacked();
      if (!r.finishedCleanly()) break;
      clientSceneSeq_ = seq;
      clientAwaitingScene_ = true;
      world_.loadScene(scene);
      return;
    }
    case NetMsg::Spawn: clientSpawn(r); return;
    case NetMsg::Update: clientUpdate(r); return;
    case NetMsg::Call: clientCall(r, CallKind::ClientRpc); return;
    case NetMsg::Target: clientCall(r, CallKind::TargetRpc); return;
    case NetMsg::Destroy: {
      uint32_t netId = r.readPacked();
      if (!r.finishedCleanly()) break;
      auto it = spawned_.find(netId);
      if (it == spawned_.end()) return;
      if (SceneObject* o = it->second.object.get()) {
        // Networked objects riding inside this one (passengers) live on: the server decides
        // when they go.
        std::vector<SceneObject*> riders;
        std::vector<SceneObject*> stack(o->children().begin(), o->children().end());
        while (!stack.empty()) {
          SceneObject* c = stack.back();
          stack.pop_back();
          if (c->getComponent<NetIdentity>())
            riders.push_back(c);
          else
            stack.insert(stack.end(), c->children().begin(), c->children().end());
        }
        for (SceneObject* r : riders) r->setParent(nullptr, true);
        // The object's components may tell of it: the server removed it (not the session ending).
        o->sendMessage("OnNetworkDestroy");
        world_.destroy(o);
      }
      spawned_.erase(it);
      return;
    }
    case NetMsg::Owner: {
      uint32_t netId = r.readPacked();
      bool authority = r.readBool();
      bool localPlayer = r.readBool();
      if (!r.finishedCleanly()) break;
      auto it = spawned_.find(netId);
      if (it == spawned_.end() || !it->second.identity) return;
      NetIdentity* id = it->second.identity.get();
      bool wasAuthority = id->hasAuthority, wasLocal = id->isLocalPlayer;
      id->hasAuthority = authority;
      id->isLocalPlayer = localPlayer;
      WorldScope scope(world_);
      for (NetComponent* c : id->netComponents()) {
        if (authority && !wasAuthority) c->onStartAuthority();
        if (localPlayer && !wasLocal) c->onStartLocalPlayer();
      }
      return;
    }
    case NetMsg::Pong: return;
    case NetMsg::Bye: {
      std::string why = r.readString();
      world_.log().info("the server closed the connection: " + why);
      reset();
      disconnectReason_ = why;
      if (onClientDisconnect) onClientDisconnect(why);
      return;
    }
    default: break;
  }
  world_.log().error(fmt::format("ignored a malformed message of type {} from the server", int(type)));
}

void NetworkManager::clientWelcome(NetReader& r) {
  uint32_t connId = r.readPacked();
  std::string scene = r.readString();
  uint32_t seq = r.readPacked();
  if (!r.finishedCleanly() || welcomed_) {
    world_.log().error("ignored a malformed welcome from the server");
    return;
  }
  welcomed_ = true;
  clientSceneSeq_ = seq;
  localConnectionId_ = static_cast<int>(connId);
  if (onClientConnect) onClientConnect();
  clientAwaitingScene_ = true;
  world_.loadScene(scene);
}

void NetworkManager::clientSpawn(NetReader& r) {
  uint32_t netId = r.readPacked();
  std::string templ = r.readString();
  bool authority = r.readBool();
  bool localPlayer = r.readBool();
  vec3 pos = r.readVec3();
  quat rot = r.readQuat();
  uint32_t count = r.readPacked();
  if (r.failed()) {
    world_.log().error("ignored a malformed spawn from the server");
    return;
  }
  if (spawned_.count(netId)) {
    world_.log().warning(fmt::format("spawn of object {} that exists already; ignored", netId));
    return;
  }
  SceneObject* proto = world_.findTemplate(templ);
  if (!proto) {
    world_.log().error("spawn of unknown template \"" + templ + "\"; ignored");
    return;
  }
  WorldScope scope(world_);
  SceneObject* o;
  NetIdentity* id;
  {
    auto batch = world_.batch();
    o = world_.instantiate(*proto, pos, rot);
    id = o->getComponent<NetIdentity>();
    if (!id) {
      world_.log().error("template \"" + templ + "\" has no NetIdentity; spawn ignored");
      world_.destroy(o);
      return;
    }
    id->netId = netId;
    id->hasAuthority = authority;
    id->isLocalPlayer = localPlayer;
    id->spawnedByServer = true;
    id->fixComponents();
    auto comps = id->netComponents();
    for (uint32_t i = 0; i < count && !r.failed(); ++i) {
      uint32_t index = r.readPacked();
      uint32_t len = r.readPacked();
      auto body = r.readBytes(len);
      if (r.failed()) break;
      if (index >= comps.size() || !comps[index]) {
        world_.log().error(fmt::format("spawn of {} names component {} it does not have", templ, index));
        continue;
      }
      NetReader sr(body);
      comps[index]->readFull(sr);
      if (!sr.finishedCleanly())
        world_.log().error(fmt::format("initial state of {} component {} did not decode exactly", templ, index));
    }
    if (r.failed()) world_.log().error("spawn of " + templ + " was cut short");
  }
  spawned_[netId] = {o, id, true};
  startLocalHooks(*id, true);
}

void NetworkManager::clientUpdate(NetReader& r) {
  uint32_t netId = r.readPacked();
  uint32_t count = r.readPacked();
  if (r.failed()) {
    world_.log().error("ignored a malformed update from the server");
    return;
  }
  auto it = spawned_.find(netId);
  if (it == spawned_.end() || !it->second.identity) return;
  auto comps = it->second.identity->netComponents();
  WorldScope scope(world_);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t index = r.readPacked();
    uint32_t len = r.readPacked();
    auto body = r.readBytes(len);
    if (r.failed()) {
      world_.log().error("ignored a cut-short update from the server");
      return;
    }
    if (index >= comps.size() || !comps[index]) continue;
    NetReader sr(body);
    comps[index]->readDelta(sr);
    if (!sr.finishedCleanly())
      world_.log().error(fmt::format("update of {} did not decode exactly", comps[index]->typeName()));
  }
}

void NetworkManager::clientCall(NetReader& r, CallKind kind) {
  uint32_t netId = r.readPacked();
  uint32_t compIndex = r.readPacked();
  uint32_t callIndex = r.readPacked();
  if (r.failed()) {
    world_.log().error("ignored a malformed call from the server");
    return;
  }
  auto it = spawned_.find(netId);
  if (it == spawned_.end() || !it->second.identity) return;
  auto comps = it->second.identity->netComponents();
  if (compIndex >= comps.size() || !comps[compIndex]) return;
  NetComponent* c = comps[compIndex];
  const NetTable* t = c->netTable();
  if (!t || callIndex >= t->calls.size() || t->calls[callIndex].kind != kind) {
    world_.log().error("ignored a call the client does not know");
    return;
  }
  const NetCallEntry& e = t->calls[callIndex];
  NetReader args(r.readBytes(r.remaining()));
  WorldScope scope(world_);
  if (!e.invoke(c, args, kDefaultStringCap)) world_.log().error("ignored " + e.name + " with malformed arguments");
}

}  // namespace valkor
