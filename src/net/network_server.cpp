// The server side of the network manager: readiness, spawning and ownership, state and destroy
// flushes, rate limits and violations, and the handling of messages from clients.

#include "net/network_manager.h"

#include <algorithm>

#include <fmt/format.h>

#include "net/net_tunables.h"
#include "net/network_messages.h"

namespace valkor {

namespace {

// Refers to the definitions, not their values, so takeToken looks up the current setting on each
// call. kRates is indexed with the number of the rate class, so its rows must keep the order of
// RateClass.
struct RateTunables {
  const TunableDef& perSecond;
  const TunableDef& burst;
};
// By RateClass.
const RateTunables kRates[3] = {{tunable::kRateNormalPerSecond, tunable::kRateNormalBurst},
                                {tunable::kRateFrequentPerSecond, tunable::kRateFrequentBurst},
                                {tunable::kRateRarePerSecond, tunable::kRateRareBurst}};

// Writes the count, then for each component its index, the byte length of its section and the
// section. The length shows where a section ends. With a destroyed component at 0 and one at 1
// that writes 5 bytes, the values are 2, then 0 and 0, then 1 and 5, followed by the 5 bytes.
void writeComponentStates(NetWriter& w, const std::vector<NetComponent*>& comps, bool full) {
  w.writePacked(static_cast<uint32_t>(comps.size()));
  NetWriter section;
  for (size_t i = 0; i < comps.size(); ++i) {
    // One buffer serves all sections, so it is emptied first; otherwise a section would also carry
    // the bytes of those before it.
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

// ---- connections ----

void NetworkManager::serverConnect(PeerId peer) {
  double now = world_.time().realtimeSinceStartup;
  int id = nextConnectionId_++;
  NetConnection& c = connections_[id];
  c.connectionId = id;
  c.peer = peer;
  c.host = transport_->peerHost(peer);
  c.connectedAt = now;
  c.lastViolationDecay = now;
  // A peer without a known host cannot be counted with others, so the limit is not applied to it.
  if (c.host.empty()) return;
  // The new connection is already in the map and counts too: with a limit of 4, the fifth from one
  // host makes fromHost 5 and is turned away.
  int fromHost = 0;
  for (auto& [other, conn] : connections_)
    if (!conn.isLocal && conn.host == c.host) ++fromHost;
  if (fromHost > tunables_.getInt(tunable::kPeersPerAddress)) {
    NetWriter w = detail::beginMessage(NetMsg::Reject);
    w.writeString("too many connections from this address");
    sendTo(c, Channel::Reliable, w);
    // Erases the entry, so c must not be used after this call.
    disconnect(id, "too many connections from " + c.host);
  }
}

void NetworkManager::dropSilentConnections() {
  double now = world_.time().realtimeSinceStartup;
  double greet = tunables_.get(tunable::kGreetTimeout);
  // disconnect erases from connections_, which would invalidate the iterator of a loop over it, so
  // the ids are collected first.
  std::vector<std::pair<int, const char*>> late;
  for (auto& [id, c] : connections_) {
    if (c.isLocal) continue;
    // Before the greeting, time counts from connectedAt. After it, the sceneDeadline set on Hello
    // applies until readyConnection turns it off with a negative value.
    if (!c.greeted && now - c.connectedAt > greet)
      late.emplace_back(id, "no greeting in time");
    else if (c.greeted && c.sceneDeadline >= 0 && now > c.sceneDeadline)
      late.emplace_back(id, "the scene was not loaded in time");
  }
  for (auto& [id, why] : late) disconnect(id, why);
}

// ---- readiness ----

void NetworkManager::readyConnection(NetConnection& conn) {
  // Set first, because announce and setOwner pass over connections that are not ready. Objects not
  // yet announced are left out below; flushSpawns later sends them to this connection along with
  // the others, so none is sent twice.
  conn.ready = true;
  conn.sceneDeadline = -1;
  if (!conn.isLocal)
    for (auto& [netId, s] : spawned_)
      if (s.announced && s.object) sendSpawn(conn, s);
  // Runs last, so that messages about a player made by the hook follow the spawns of the objects
  // already there.
  if (onServerAddPlayer && !conn.recording) onServerAddPlayer(conn);
}

// ---- spawning ----

bool NetworkManager::spawn(SceneObject* object, NetConnection* owner) {
  // Registers the object under a new net id but sends no Spawn message itself: the entry starts
  // unannounced, and flushSpawns sends it with the state it has by then. The template name is
  // required because sendSpawn writes it to identify the object to the client.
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
  // A net id of 0 means not spawned. For an object already spawned the owner argument is ignored;
  // changing the owner takes setOwner.
  if (id->netId != 0) return true;
  id->netId = nextNetId_++;
  id->ownerConnection = owner ? owner->connectionId : -1;
  id->fixComponents();
  spawned_[id->netId] = {object, id, false};
  // With a client in the same process, the flags are set directly instead of by a message.
  // isLocalPlayer is right only if the owner's playerObject was set before this call.
  if (client_) {
    id->hasAuthority = owner && owner->isLocal;
    id->isLocalPlayer = owner && owner->isLocal && owner->playerObject.get() == object;
  }
  startLocalHooks(*id, true);
  return true;
}

void NetworkManager::setOwner(SceneObject* object, NetConnection* owner) {
  if (!server_ || !object) return;
  auto* id = object->getComponent<NetIdentity>();
  if (!id) return;
  if (id->netId == 0) {
    spawn(object, owner);
    return;
  }
  // The old values are read before they are overwritten: the previous owner must be told too, and
  // the hooks below run only when a flag goes from false to true.
  int previous = id->ownerConnection;
  id->ownerConnection = owner ? owner->connectionId : -1;
  bool wasAuthority = id->hasAuthority, wasLocalPlayer = id->isLocalPlayer;
  if (client_) {
    NetConnection* local = localConnection();
    id->hasAuthority = owner && owner->isLocal;
    id->isLocalPlayer = owner && owner->isLocal && local && local->playerObject.get() == object;
  }
  auto& s = spawned_[id->netId];
  // An object not yet announced needs no Owner message, since its Spawn message will carry the
  // ownership of that moment.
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
  // Passing the player object the connection already has is accepted; only a different one is
  // refused.
  if (conn.playerObject && conn.playerObject.get() != object) {
    world_.log().warning(fmt::format("connection {} already has a player object", conn.connectionId));
    return false;
  }
  return replacePlayerForConnection(conn, object);
}

bool NetworkManager::replacePlayerForConnection(NetConnection& conn, SceneObject* object) {
  if (!server_ || !object || !object->getComponent<NetIdentity>()) return false;
  SceneObject* old = conn.playerObject.get();
  // Must precede both setOwner calls: setOwner, spawn and sendOwner compare an object with
  // playerObject to decide whether it is the player. Set later, the old object would still be
  // reported as the player and the new one would not.
  conn.playerObject = object;
  if (old && old != object) {
    if (auto* oid = old->getComponent<NetIdentity>()) {
      if (conn.isLocal) oid->isLocalPlayer = false;
      // The old player object only loses its owner here; it is not destroyed.
      setOwner(old, nullptr);
    }
  }
  setOwner(object, &conn);
  return true;
}
// ---- state to clients ----

void NetworkManager::announce(uint32_t netId) {
  auto it = spawned_.find(netId);
  if (it == spawned_.end() || it->second.announced) return;
  Spawned& s = it->second;
  // Set even if the object is gone, so that flushSpawns does not collect the entry again on each
  // call.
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
  NetWriter w = detail::beginMessage(NetMsg::Spawn);
  w.writePacked(id->netId);
  w.writeString(o->templateName());
  // Both flags depend on the receiver, so the message is built anew for each connection: the owner
  // reads true where another client reads false.
  w.writeBool(id->ownerConnection == conn.connectionId);
  w.writeBool(conn.playerObject.get() == o);
  w.writeVec3(o->transform.position());
  w.writeQuat(o->transform.rotation());
  // Full state and not a delta, because the receiver has no earlier values to apply changes to.
  writeComponentStates(w, id->netComponents(), true);
  sendTo(conn, Channel::Reliable, w);
  ++stats_.spawnsSent;
}

void NetworkManager::sendOwner(NetConnection& conn, NetIdentity& id) {
  NetWriter w = detail::beginMessage(NetMsg::Owner);
  w.writePacked(id.netId);
  w.writeBool(id.ownerConnection == conn.connectionId);
  w.writeBool(conn.playerObject.get() == &id.object());
  sendTo(conn, Channel::Reliable, w);
}

void NetworkManager::flushSpawns() {
  // The ids are collected first and announce looks each one up again, so an entry that has gone in
  // the meantime is skipped.
  std::vector<uint32_t> fresh;
  for (auto& [netId, s] : spawned_)
    if (!s.announced) fresh.push_back(netId);
  for (uint32_t netId : fresh) announce(netId);
}

void NetworkManager::flushDestroys() {
  NetWriter& w = destroyMessage_;  // kept: objects come and go all match long
  for (uint32_t netId : pendingDestroys_) {
    w.clear();
    w.writeU8(static_cast<uint8_t>(NetMsg::Destroy));
    w.writePacked(netId);
    sendToReady(Channel::Reliable, w);
  }
  pendingDestroys_.clear();
}
// ---- rate limits, violations, messages from clients ----

bool NetworkManager::takeToken(NetConnection& conn, RateClass rate) {
  // A token bucket for each connection and rate class: it refills with time up to the burst, and
  // each accepted message takes one token. With 2 per second and an empty bucket, a message after
  // 0.25 s finds 0.5 tokens and is refused; another 0.25 s later it finds 1, passes and leaves 0.
  auto& b = conn.buckets[static_cast<int>(rate)];
  const RateTunables& limit = kRates[static_cast<int>(rate)];
  double burst = tunables_.get(limit.burst);
  double now = world_.time().realtimeSinceStartup;
  // A negative time marks a bucket never used, which starts full.
  if (b.last < 0) {
    b.tokens = burst;
  } else {
    b.tokens = std::min(burst, b.tokens + (now - b.last) * tunables_.get(limit.perSecond));
  }
  // Moved on even when the message is refused, since the time up to now has already been turned
  // into tokens and must not count twice.
  b.last = now;
  if (b.tokens < 1) return false;
  b.tokens -= 1;
  return true;
}

bool NetworkManager::violation(NetConnection& conn, uint64_t NetStats::*counter, const std::string& why,
                               double weight) {
  // Counts the dropped message in the total and in the counter the caller names, then raises the
  // connection's score by weight. Returns false once the score has passed the limit and disconnect
  // was called; conn may then refer to an erased entry, so callers must not touch it.
  ++stats_.dropped;
  ++(stats_.*counter);
  double now = world_.time().realtimeSinceStartup;
  // The score falls by one point per second, not below zero. At 3 points, a violation of weight 1
  // two seconds later gives 3 - 2 + 1 = 2.
  conn.violationScore = std::max(0.0, conn.violationScore - (now - conn.lastViolationDecay));
  conn.lastViolationDecay = now;
  conn.violationScore += weight;
  world_.log().warning(fmt::format("dropped a message from connection {}: {}", conn.connectionId, why));
  if (conn.violationScore > tunables_.get(tunable::kViolationLimit)) {
    ++stats_.disconnectsForViolations;
    disconnect(conn.connectionId, "too many invalid messages");
    return false;
  }
  return true;
}

void NetworkManager::disconnect(int connectionId, const std::string& reason) {
  NetConnection* c = connection(connectionId);
  // The local connection is never dropped here, and an id already gone is ignored, so a repeated
  // call does no harm.
  if (!c || c->isLocal) return;
  world_.log().info(fmt::format("disconnecting connection {}: {}", connectionId, reason));
  NetWriter w = detail::beginMessage(NetMsg::Bye);
  w.writeString(reason);
  sendTo(*c, Channel::Reliable, w);
  if (transport_ && !c->recording) {
    // Flushed before the transport disconnects, so that the Bye just queued is handed on first.
    transport_->flush();
    transport_->disconnect(c->peer);
  }
  // Runs while the entry and its player object still exist. Connections that never completed the
  // handshake are not reported.
  if (c->greeted && !c->recording && onServerDisconnect) onServerDisconnect(*c);
  // Looked up again because the hook may itself have removed the connection, which would leave c
  // dangling.
  if (NetConnection* again = connection(connectionId)) {
    if (SceneObject* p = again->playerObject.get()) world_.destroy(p);
    connections_.erase(connectionId);
  }
}

bool NetworkManager::userIdTaken(const std::string& userId) const {
  // Connections that have not been greeted are passed over, as they hold no accepted id yet.
  for (auto& [id, c] : connections_)
    if (c.greeted && c.userId == userId) return true;
  return false;
}

std::string NetworkManager::serverMadeUserId(int connectionId) const {
  std::string base = fmt::format("guest-{}", connectionId);
  std::string id = base;
  // Connection 7 gets guest-7, or if a client has claimed that name, guest-7-2, then guest-7-3.
  // The loop ends because only finitely many ids are in use.
  for (int n = 2; userIdTaken(id); ++n) id = fmt::format("{}-{}", base, n);
  return id;
}

void NetworkManager::handleServerMessage(PeerId peer, Channel channel, std::span<const uint8_t> bytes) {
  // Checks run from the message's form to the sender's rights before anything is carried out. Any
  // call to violation or disconnect may erase conn, so each branch returns right after it.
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
      // All fields are read before the one check, which also catches a second Hello on a greeted
      // connection.
      if (!r.finishedCleanly() || conn->greeted) {
        violation(*conn, &NetStats::droppedMalformed, "bad handshake");
        return;
      }
      if (version != kProtocolVersion) {
        NetWriter w = detail::beginMessage(NetMsg::Reject);
        w.writeString(fmt::format("protocol {} expected, {} offered", kProtocolVersion, version));
        sendTo(*conn, Channel::Reliable, w);
        disconnect(conn->connectionId, "protocol mismatch");
        return;
      }
      // One live connection per user id, the host's own included: a second claim of an id would
      // make its holder's copies treat the impostor's objects as their own.
      if (userId.empty()) {
        userId = serverMadeUserId(conn->connectionId);
      } else if (userIdTaken(userId)) {
        NetWriter w = detail::beginMessage(NetMsg::Reject);
        w.writeString("user id already in use");
        sendTo(*conn, Channel::Reliable, w);
        disconnect(conn->connectionId, "user id already in use");
        return;
      }
      conn->greeted = true;
      conn->userId = std::move(userId);
      conn->userName = std::move(userName);
      conn->sceneDeadline = world_.time().realtimeSinceStartup + tunables_.get(tunable::kSceneLoadTimeout);
      NetWriter w = detail::beginMessage(NetMsg::Welcome);
      w.writePacked(static_cast<uint32_t>(conn->connectionId));
      // The client must send this scene and sequence number back in its Ready, or the Ready is
      // ignored.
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
      // The index comes from the client, so it is checked against the table before use, and the
      // entry must be a Command and no other kind of call.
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
      // Taken before validate runs, so a command that validate refuses has still used up a token.
      if (!takeToken(*conn, e.policy.rate)) {
        violation(*conn, &NetStats::droppedRate, e.name + " too often");
        return;
      }
      if (e.policy.validate && !e.policy.validate(*c, *conn)) {
        violation(*conn, &NetStats::droppedUnauthorized, e.name + " refused");
        return;
      }
      NetReader args(bytes.subspan(r.position()));
      // The command may disconnect its own sender, so the id is kept and the connection looked up
      // again afterwards instead of using conn.
      int connId = conn->connectionId;
      // The previous sender is put back after the call, so that a nested call leaves the outer
      // one's sender intact.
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
      // An answer costs the server as much as a request: pings draw on the normal class.
      if (!takeToken(*conn, RateClass::Normal)) {
        violation(*conn, &NetStats::droppedRate, "ping too often");
        return;
      }
      NetWriter w = detail::beginMessage(NetMsg::Pong);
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
}  // namespace valkor
