// The client side of the network manager: the handling of messages from the server.

#include "net/network_manager.h"

#include <algorithm>

#include <fmt/format.h>

#include "net/network_messages.h"

namespace valkor {

// ---- client side ----

void NetworkManager::handleClientMessage(std::span<const uint8_t> bytes) {
  // A case that breaks out of the switch ends at the malformed-message error at the bottom; a case
  // that returns has dealt with the message or left the reporting to its handler.
  NetReader r(bytes);
  auto type = static_cast<NetMsg>(r.readU8());
  switch (type) {
    case NetMsg::Welcome: clientWelcome(r); return;
    case NetMsg::Reject: {
      std::string why = r.readString();
      world_.log().error("the server refused the connection: " + why);
      // The reason is stored after reset(), so it holds whatever reset() does to that field, and
      // the callback comes last, when both are done.
      reset();
      disconnectReason_ = "refused: " + why;
      if (onClientDisconnect) onClientDisconnect(why);
      return;
    }
    case NetMsg::Scene: {
      std::string scene = r.readString();
      uint32_t seq = r.readPacked();
      if (!r.finishedCleanly()) break;
      // The sequence number and the waiting flag are set before the load starts, so code that runs
      // during loadScene() already sees them.
      clientSceneSeq_ = seq;
      clientAwaitingScene_ = true;
      world_.loadScene(scene);
      return;
    }
    case NetMsg::Spawn: clientSpawn(r); return;
    case NetMsg::Update: clientUpdate(r); return;
    case NetMsg::Batch: clientBatch(r); return;
    case NetMsg::Call: clientCall(r, CallKind::ClientRpc); return;
    case NetMsg::Target: clientCall(r, CallKind::TargetRpc); return;
    case NetMsg::Destroy: {
      uint32_t netId = r.readPacked();
      if (!r.finishedCleanly()) break;
      auto it = spawned_.find(netId);
      if (it == spawned_.end()) return;
      // The object may be gone already; its entry in spawned_ is erased below all the same.
      if (SceneObject* o = it->second.object.get()) {
        // Networked objects riding inside this one (passengers) live on: the server decides
        // when they go.
        std::vector<SceneObject*> riders;
        // The walk goes down only through children without a NetIdentity and stops at the first
        // one that has it. With boat > seat > player > hat, where player and hat are networked,
        // only the player is detached and the hat stays on the player.
        std::vector<SceneObject*> stack(o->children().begin(), o->children().end());
        while (!stack.empty()) {
          SceneObject* c = stack.back();
          stack.pop_back();
          if (c->getComponent<NetIdentity>())
            riders.push_back(c);
          else
            stack.insert(stack.end(), c->children().begin(), c->children().end());
        }
        // Done after the walk, because reparenting changes the child lists being walked, and
        // before destroy(), which would otherwise take the riders along.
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
      // The old flags let the hooks run only on a change from false to true: a repeated message
      // runs nothing, and neither does losing authority. Both new flags are stored before the
      // first hook, so each hook sees the final state.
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

// Accepted once per session: a second welcome is logged like a malformed one and changes nothing.
// onClientConnect runs with the connection id already set but before the scene load is requested.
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
  // The first object keeps the id; replacing the entry would leave that object in the world with
  // nothing here tracking it.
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
    // The identity is filled in before any component state is decoded. The batch closes with this
    // block, ahead of the spawned_ entry and the start hooks.
    id->netId = netId;
    id->hasAuthority = authority;
    id->isLocalPlayer = localPlayer;
    id->spawnedByServer = true;
    id->fixComponents();
    auto comps = id->netComponents();
    for (uint32_t i = 0; i < count && !r.failed(); ++i) {
      uint32_t index = r.readPacked();
      uint32_t len = r.readPacked();
      // Taking the whole section out by its length keeps the outer reader aligned. If the first of
      // two sections names component 9 of an object with three, it is skipped and the second is
      // still read.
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
    // A cut-short spawn is not undone: the object stays, with the sections decoded so far, and is
    // registered below.
    if (r.failed()) world_.log().error("spawn of " + templ + " was cut short");
  }
  spawned_[netId] = {o, id, true};
  // Runs last, so the hooks find the initial state read and the object listed in spawned_.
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
  // An update for an unknown or vanished object is dropped without a log entry.
  if (it == spawned_.end() || !it->second.identity) return;
  auto comps = it->second.identity->netComponents();
  WorldScope scope(world_);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t index = r.readPacked();
    uint32_t len = r.readPacked();
    auto body = r.readBytes(len);
    // `count` comes from the wire, so this check also ends the loop when it promises more sections
    // than the message holds. Sections applied before that stay applied.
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

// Calls travel as an index into the component's call table, not by name, so client and server must
// register the same calls in the same order.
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
  // The range test precedes the lookup, and the kind must match the message type: an index that
  // leads to a Command, or to a TargetRpc in a Call message, is refused.
  if (!t || callIndex >= t->calls.size() || t->calls[callIndex].kind != kind) {
    world_.log().error("ignored a call the client does not know");
    return;
  }
  const NetCallEntry& e = t->calls[callIndex];
  // The arguments are all that remains of the message. Leftover or missing bytes make invoke()
  // return false before the body runs.
  NetReader args(r.readBytes(r.remaining()));
  WorldScope scope(world_);
  if (!e.invoke(c, args, kDefaultStringCap)) world_.log().error("ignored " + e.name + " with malformed arguments");
}

}  // namespace valkor
