// The network manager: roles and their set-up, scenes, calls, sending and the frame; the server
// and client sides are in network_server.cpp and network_client.cpp.

#include "net/network_manager.h"

#include <algorithm>

#include <fmt/format.h>

#include "net/net_tunables.h"
#include "net/network_messages.h"

namespace valkor {

namespace {

// One per world, reached through world.state, so find can look the manager up without creating it.
struct NetState {
  NetworkManager* manager = nullptr;
};

const char* kindName(CallKind k) {
  switch (k) {
    case CallKind::Command: return "Command";
    case CallKind::ClientRpc: return "RPC";
    case CallKind::TargetRpc: return "TargetRPC";
  }
  return "?";
}

}  // namespace

// ---- NetIdentity ----

void NetIdentity::onDestroy() {
  // find is used rather than of, so tearing down an object never creates a manager.
  if (NetworkManager* n = NetworkManager::find(world())) n->forgetIdentity(*this);
}

std::vector<NetComponent*> NetIdentity::netComponents() const {
  std::vector<NetComponent*> out;
  netComponents(out);
  return out;
}

// Until fixComponents has stored anything, this lists the live components and skips those being
// destroyed. Afterwards it returns the fixed list, where a destroyed component shows as null, so
// callers must check each entry. With three components fixed and the second destroyed, the result
// is first, null, third, and the third keeps wire id 2.
void NetIdentity::netComponents(std::vector<NetComponent*>& out) const {
  out.clear();
  if (fixed_.empty()) {
    for (auto& c : object().components())
      if (auto* nc = c->as<NetComponent>(); nc && !c->destroying()) out.push_back(nc);
    return;
  }
  for (auto& c : fixed_) out.push_back(c.get());
}

// Calling this again renumbers the components from those present at that moment, so both ends must
// have fixed the same list for an index to mean the same component.
void NetIdentity::fixComponents() {
  fixed_.clear();
  for (NetComponent* c : object().getComponents<NetComponent>()) fixed_.emplace_back(c);
}

// ---- set-up ----

NetworkManager::NetworkManager(World& world) : world_(world), tunables_(tunable::netTunables()) {
  // Fills the slot that find reads; of relies on this to return the same manager on its next call.
  world_.state<NetState>().manager = this;
  sceneSub_ = world_.subscribeSceneLoaded([this](const std::string& s) { onSceneLoaded(s); });
}

NetworkManager::~NetworkManager() {
  // The subscription's callback captures this, so it has to go before the manager does.
  world_.unsubscribeSceneLoaded(sceneSub_);
  // Clears the slot only if it still points here, so another manager registered since is left in
  // place.
  if (world_.state<NetState>().manager == this) world_.state<NetState>().manager = nullptr;
}

NetworkManager& NetworkManager::of(World& world) {
  if (NetworkManager* n = find(world)) return *n;
  return world.addSystem<NetworkManager>(world);
}

NetworkManager* NetworkManager::find(World& world) { return world.state<NetState>().manager; }

// Returns to the idle state without telling the other side; stop sends the goodbyes first.
// disconnectReason_ is left alone so it can still be read after the session ended.
void NetworkManager::reset() {
  // Pushes out what is still queued, such as the Bye messages from stop, before the transport is
  // destroyed.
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
      // With id 0, forgetIdentity returns early when the object is destroyed later, so it cannot
      // touch an entry of the next session.
      id->netId = 0;
      id->updateQueued = false;
    }
  spawned_.clear();
}

bool NetworkManager::startHost(std::unique_ptr<Transport> listener, const std::string& scene,
                               const std::string& userId, const std::string& userName) {
  // Must come before the local connection is made, because startServer calls stop, which clears
  // connections_.
  if (!startServer(std::move(listener), scene)) return false;
  client_ = true;
  localConnectionId_ = 0;
  // Remote ids start from nextConnectionId_, which startServer sets to 1, so key 0 is free for the
  // host.
  NetConnection& local = connections_[0];
  local.connectionId = 0;
  local.isLocal = true;
  // The local client exchanges no Hello, so it counts as greeted from the start. It becomes ready
  // through onSceneLoaded, like the others wait for their scene.
  local.greeted = true;
  local.userId = userId.substr(0, kMaxUserIdBytes);
  local.userName = userName.substr(0, kMaxUserNameBytes);
  return true;
}

bool NetworkManager::startServer(std::unique_ptr<Transport> listener, const std::string& scene) {
  // Checked before stop, so a failed start leaves a running session as it was.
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
  // Set before the load, so the first scene loaded gets number 1 in onSceneLoaded.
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
  // Nothing is sent yet: the Hello goes out when pollTransport sees the Connected event, which
  // also supplies serverPeer_.
  transport_ = std::move(toServer);
  client_ = true;
  disconnectReason_.clear();
  userId_ = userId.substr(0, kMaxUserIdBytes);
  userName_ = userName.substr(0, kMaxUserNameBytes);
  return true;
}

// Does nothing when idle, which lets the start methods call it unconditionally.
void NetworkManager::stop() {
  if (!active()) return;
  if (server_) {
    for (auto& [id, conn] : connections_)
      if (!conn.isLocal) {
        NetWriter w = detail::beginMessage(NetMsg::Bye);
        w.writeString("server stopped");
        sendTo(conn, Channel::Reliable, w);
        // A recording connection gets the Bye through its sink but has no peer to disconnect.
        if (!conn.recording) transport_->disconnect(conn.peer);
      }
  } else if (client_ && transport_) {
    NetWriter w = detail::beginMessage(NetMsg::Bye);
    w.writeString("client left");
    sendToServer(Channel::Reliable, w);
    transport_->disconnect(serverPeer_);
  }
  reset();
}

TransportStats NetworkManager::transportStats() const { return transport_ ? transport_->stats() : TransportStats{}; }

// The pointer refers into a std::map, so adding or removing other connections leaves it valid;
// erasing this one does not.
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

// Null both for an unknown id and for an entry whose object is already gone.
SceneObject* NetworkManager::spawnedObject(uint32_t netId) const {
  auto it = spawned_.find(netId);
  return it == spawned_.end() ? nullptr : it->second.object.get();
}

// ---- scenes ----

void NetworkManager::serverChangeScene(const std::string& scene) {
  if (!server_) return;
  // Only starts the load; telling the clients happens in onSceneLoaded, so a scene loaded directly
  // through the world takes the same path.
  world_.loadScene(scene);
}

void NetworkManager::onSceneLoaded(const std::string& scene) {
  if (server_) {
    serverScene_ = scene;
    // Numbering the loads tells apart two loads of the same scene: after loads 4 and 5 of one
    // scene, a late Ready carrying 4 does not name the latest.
    ++sceneSeq_;
    double deadline = world_.time().realtimeSinceStartup + tunables_.get(tunable::kSceneLoadTimeout);
    for (auto& [id, conn] : connections_) {
      // Stops calls to this connection, since sendToReady and the targeted call skip it until it
      // is ready again.
      conn.ready = false;
      conn.recordingReadyDue = conn.recording;
      if (!conn.isLocal && conn.greeted) {
        conn.sceneDeadline = deadline;
        NetWriter w = detail::beginMessage(NetMsg::Scene);
        w.writeString(scene);
        w.writePacked(sceneSeq_);
        sendTo(conn, Channel::Reliable, w);
      }
    }
    if (onServerSceneChanged) onServerSceneChanged(scene);
    // Runs after the hook, so the game has set up the new scene before the host's own client is
    // readied.
    if (NetConnection* local = localConnection()) readyConnection(*local);
  } else if (client_ && clientAwaitingScene_) {
    clientAwaitingScene_ = false;
    if (onClientSceneChanged) onClientSceneChanged(scene);
    NetWriter w = detail::beginMessage(NetMsg::Ready);
    w.writeString(scene);
    w.writePacked(clientSceneSeq_);
    sendToServer(Channel::Reliable, w);
  }
}

// ---- spawned objects ----

void NetworkManager::startLocalHooks(NetIdentity& id, bool fresh) {
  // Inside a batch the components have not had onCreate yet: the network hooks come after it.
  Ref<NetIdentity> ref(&id);
  world_.afterBatch([this, ref, fresh] {
    NetIdentity* idp = ref.get();
    if (!idp) return;
    // Two passes, so every component has had its server and client start hooks before any gets an
    // authority or player hook.
    for (NetComponent* c : idp->netComponents()) {
      if (!c) continue;
      if (fresh && server_) c->onStartServer();
      if (fresh && client_) c->onStartClient();
    }
    for (NetComponent* c : idp->netComponents()) {
      if (!c) continue;
      if (fresh && idp->hasAuthority) c->onStartAuthority();
      // Not tied to fresh, so an object that already exists and becomes the player object still
      // gets this hook.
      if (idp->isLocalPlayer) c->onStartLocalPlayer();
    }
  });
}

void NetworkManager::forgetIdentity(NetIdentity& id) {
  if (id.netId == 0) return;
  auto it = spawned_.find(id.netId);
  // The entry must belong to this very identity, or destroying an object with a stale id would
  // remove another one's entry.
  if (it == spawned_.end() || it->second.identity.get() != &id) return;
  // Clients are told only about objects they were told of; one destroyed before its spawn was
  // announced leaves without a message.
  if (server_ && it->second.announced) pendingDestroys_.push_back(id.netId);
  spawned_.erase(it);
}

// ---- calls ----

void NetworkManager::invoke(NetComponent& c, CallKind kind, NetConnection* to, CallKey key,
                            CallRef<void()> local, CallRef<void(NetWriter&, size_t)> encode) {
  const NetTable* table = c.netTable();
  uint32_t index = 0;
  const NetCallEntry* e = table ? table->find(key, &index) : nullptr;
  if (!e || e->kind != kind) {
    world_.log().error(fmt::format("{} is not a registered {} of {}", e ? e->name : "call", kindName(kind),
                                   c.typeName()));
    return;
  }
  NetIdentity* id = c.identity();
  // Writes netId, component index and call index, then the arguments. It dereferences id, so each
  // path below checks id before using it.
  auto header = [&](NetMsg type) {
    NetWriter w = detail::beginMessage(type);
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
        // Null marks a command issued by the server itself. The old value is put back afterwards,
        // so a command called from within a remote client's command does not lose that sender for
        // the rest of the outer one.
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
      // A client-side check that saves a useless message; commands that do not require ownership
      // need only a spawned object.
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
      // The server's own copy runs the call at once: as the host's local client, or, with no local
      // client, as the copy whose server-side effects (scores, destroys, respawns) the call carries.
      local();
      // Comes after local, which may have removed the object: once forgetIdentity has erased its
      // entry, nothing is sent.
      if (!id || id->netId == 0 || !spawned_.count(id->netId)) return;
      // Done before sending, so that the spawn message is ahead of a call that names the object's
      // id.
      announce(id->netId);
      sendToReady(e->policy.channel, header(NetMsg::Call));
      // Counts one per call, however many connections received it.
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
      // The host's own client shares this world, so the call is run directly and never encoded.
      if (to->isLocal) {
        local();
        return;
      }
      if (!id || id->netId == 0 || !spawned_.count(id->netId)) return;
      announce(id->netId);
      // A connection still loading its scene misses the call; it is not kept for later.
      if (to->ready) {
        sendTo(*to, e->policy.channel, header(NetMsg::Target));
        ++stats_.callsSent;
      }
      return;
    }
  }
}

// ---- sending ----

void NetworkManager::sendTo(NetConnection& conn, Channel ch, const NetWriter& w) { sendBytes(conn, ch, w.data()); }

void NetworkManager::sendBytes(NetConnection& conn, Channel ch, std::span<const uint8_t> bytes) {
  if (conn.isLocal || !transport_) return;
  if (conn.recording) {
    // A recording connection without a sink drops the bytes, and never falls through to the
    // transport, where it has no peer.
    if (conn.recordingSink) conn.recordingSink(ch, bytes);
    return;
  }
  transport_->send(conn.peer, ch, bytes);
}

void NetworkManager::sendToReady(Channel ch, const NetWriter& w) {
  for (auto& [id, conn] : connections_)
    if (!conn.isLocal && conn.ready) sendTo(conn, ch, w);
}

void NetworkManager::sendToServer(Channel ch, const NetWriter& w) {
  if (transport_) transport_->send(serverPeer_, ch, w.data());
}
// ---- frame ----

void NetworkManager::onInbox() {
  if (!transport_) return;
  // Set before polling, so the transport works with this frame's time.
  transport_->setTime(world_.time().realtimeSinceStartup);
  if (server_) readyRecordingConnections();
  pollTransport();
  // Runs after the poll, so a Hello or Ready that arrived this frame is counted before its sender
  // is judged too late.
  if (server_) dropSilentConnections();
}

void NetworkManager::onEndOfFrame() {
  if (!transport_) return;
  if (server_) {
    // Spawns come before updates so that a client has the object before its values arrive.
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
          serverConnect(ev->peer);
        } else if (client_) {
          serverPeer_ = ev->peer;
          NetWriter w = detail::beginMessage(NetMsg::Hello);
          w.writePacked(kProtocolVersion);
          w.writeString(userId_, kMaxUserIdBytes);
          w.writeString(userName_, kMaxUserNameBytes);
          sendToServer(Channel::Reliable, w);
        }
        break;
      case TransportEvent::Type::Disconnected:
        if (server_) {
          if (NetConnection* c = byPeer(ev->peer)) {
            // The id is copied because the hook may remove the connection, leaving c dangling; it
            // is looked up again before use.
            int id = c->connectionId;
            if (c->greeted && onServerDisconnect) onServerDisconnect(*c);
            if (NetConnection* again = connection(id)) {
              if (SceneObject* p = again->playerObject.get()) world_.destroy(p);
              connections_.erase(id);
            }
          }
        } else if (client_) {
          if (clientTap_) clientTap_->clientDisconnected();
          // Chosen before reset, which clears welcomed_.
          std::string why = welcomed_ ? "connection to the server lost" : "could not reach the server";
          world_.log().warning(why);
          reset();
          // Stored before the hook runs, so the hook can already read it through disconnectReason.
          disconnectReason_ = why;
          if (onClientDisconnect) onClientDisconnect(why);
          // The hook may have started a new session; returning leaves its transport to the next
          // frame's poll.
          return;
        }
        break;
      case TransportEvent::Type::Data:
        if (server_)
          handleServerMessage(ev->peer, ev->channel, ev->data);
        else if (client_) {
          // The tap hears the message before the client acts on it, so it also gets one whose
          // handling ends the session.
          if (clientTap_) clientTap_->clientReceived(ev->channel, ev->data);
          handleClientMessage(ev->data);
        }
        break;
    }
  }
}
}  // namespace valkor
