#pragma once
// The networking layer of one world: server, client or host (a server with its own local client in
// the same world), spawning and destroying networked objects on every client, synchronised state,
// calls, and the player object of each connection.
//
// Server frame: poll -> game frame -> spawns -> updates of dirty, due components -> destroys ->
// transport flush. Identity is bound to a connection at the handshake, one live connection per
// user id (the host's own included; an empty id gets one made by the server); ids come from the
// connection, never from a message's arguments. Object ids start at 1 and are never reused in a
// session; the host's own connection is id 0.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/tunable.h"
#include "net/message_tap.h"
#include "net/net_component.h"
#include "net/transport.h"

namespace valkor {

constexpr uint32_t kProtocolVersion = 3;
constexpr size_t kMaxUserIdBytes = 64;
constexpr size_t kMaxUserNameBytes = 64;

enum class NetMsg : uint8_t {
  Hello = 1,
  Welcome,
  Reject,
  Scene,
  Ready,
  Spawn,
  Destroy,
  Owner,
  Update,
  Command,
  Call,
  Target,
  Ping,
  Pong,
  Bye,
  // Several messages in one: (packed length, message bytes) until the end. The server packs each
  // frame's updates per connection and channel into as few of these as the frame needs.
  Batch,
};

// The networked identity of an object: its id and, per peer, who owns it.
class NetIdentity final : public Component {
  VALKOR_COMPONENT(NetIdentity, Component)

 public:
  uint32_t netId = 0;            // 0 until spawned
  int ownerConnection = -1;      // server side: the owning connection id, -1 none
  bool hasAuthority = false;     // this peer owns the object
  bool isLocalPlayer = false;    // this peer's player object
  bool spawnedByServer = false;  // client side: created by a spawn message
  bool updateQueued = false;     // server side: in the update pass's list of changed objects

  void onDestroy() override;

  // The networked components of the object, in component order: an entry's index is its wire
  // id. Fixed when the object is spawned, so that a component destroyed later leaves a null gap
  // instead of moving the others' ids.
  std::vector<NetComponent*> netComponents() const;
  // The same into `out` (cleared first), so that a pass over many objects reuses one buffer.
  void netComponents(std::vector<NetComponent*>& out) const;
  void fixComponents();

 private:
  std::vector<Ref<NetComponent>> fixed_;
};

struct NetConnection {
  int connectionId = -1;
  PeerId peer = 0;
  bool isLocal = false;
  bool ready = false;      // loaded the server's scene; receives spawns and updates
  bool greeted = false;    // completed the handshake
  std::string userId;
  std::string userName;
  std::string host;            // the peer's network address, empty when the transport cannot tell
  double connectedAt = 0;      // real time of the transport's connection
  double sceneDeadline = -1;   // real time by which the scene asked for must be reported loaded
  Ref<SceneObject> playerObject;
  // A recording connection (see addRecordingConnection): it has no peer, hears every message a
  // remote client would, from every object, with nothing filtered and nothing lost (whatever
  // decides what a remote connection is sent must send a recording connection everything), and
  // never answers.
  bool recording = false;
  bool recordingReadyDue = false;  // answers the last scene change at the start of the next frame
  std::function<void(Channel, std::span<const uint8_t>)> recordingSink;
  // Misbehaviour score: +1 per dropped message, -1 per second; disconnect above the limit.
  double violationScore = 0;
  double lastViolationDecay = 0;
  struct Bucket {
    double tokens = 0;
    double last = -1;
  } buckets[3];
};

struct NetStats {
  uint64_t spawnsSent = 0;
  uint64_t updatesSent = 0;
  uint64_t callsSent = 0;
  uint64_t commandsAccepted = 0;
  uint64_t dropped = 0;  // every refused message, whatever the reason
  uint64_t droppedMalformed = 0;
  uint64_t droppedUnauthorized = 0;
  uint64_t droppedUnknown = 0;
  uint64_t droppedRate = 0;
  uint64_t disconnectsForViolations = 0;
  uint64_t transformUpdatesSent = 0;      // transform-only deltas on the unreliable channel
  uint64_t transformUpdatesFiltered = 0;  // transform-only deltas a connection was not sent
  uint64_t batchesSent = 0;
};

class NetworkManager final : public WorldSystem {
 public:
  explicit NetworkManager(World& world);
  ~NetworkManager() override;

  // The world's manager, created on first use.
  static NetworkManager& of(World& world);
  static NetworkManager* find(World& world);

  // Roles. A host is a server plus a local client (connection 0) in this world; `scene` is loaded
  // at once on every side.
  bool startHost(std::unique_ptr<Transport> listener, const std::string& scene,
                 const std::string& userId, const std::string& userName);
  bool startServer(std::unique_ptr<Transport> listener, const std::string& scene);
  bool startClient(std::unique_ptr<Transport> toServer, const std::string& userId,
                   const std::string& userName);
  void stop();

  bool isServer() const { return server_; }
  bool isClient() const { return client_; }
  bool isHost() const { return server_ && client_; }
  bool active() const { return server_ || client_; }
  // Client side: the handshake completed.
  bool connected() const { return client_ && (server_ || welcomed_); }
  int localConnectionId() const { return localConnectionId_; }
  // Client side: why the last connection ended (empty while none has ended).
  const std::string& disconnectReason() const { return disconnectReason_; }

  // Server: changes the scene on every side; clients are ready again once they loaded it.
  void serverChangeScene(const std::string& scene);

  // Server: spawning. The object must carry a NetIdentity and come from a template (clients build
  // their copy from the same template). The spawn message is built when flushed, so set-up done in
  // the same frame rides in the initial state.
  bool spawn(SceneObject* object, NetConnection* owner = nullptr);
  // Server: the connection's player object; replaces (and disowns) the previous one.
  bool addPlayerForConnection(NetConnection& conn, SceneObject* object);
  bool replacePlayerForConnection(NetConnection& conn, SceneObject* object);
  void setOwner(SceneObject* object, NetConnection* owner);

  // Server: a connection that receives what a remote client receives and hands every message to
  // `sink` instead of the transport. It is welcomed at the first frame once the server's scene has
  // loaded, counts as ready at the start of the frame after each scene change (a client with no
  // loading time), owns nothing, gets no player object and is left out of the game's connection
  // hooks.
  NetConnection* addRecordingConnection(std::function<void(Channel, std::span<const uint8_t>)> sink,
                                        const std::string& userId, const std::string& userName);
  // Client: what arrives from the server, as it is handed to the client's dispatch (null: none).
  void setClientTap(NetMessageTap* tap) { clientTap_ = tap; }

  NetConnection* connection(int connectionId);
  NetConnection* localConnection() { return connection(0); }
  std::vector<NetConnection*> connections();
  // Calls fn(NetConnection&) for every connection, in id order, without building a list; fn must
  // not add or remove connections.
  template <class Fn>
  void forEachConnection(Fn&& fn) {
    for (auto& [id, c] : connections_) fn(c);
  }
  SceneObject* spawnedObject(uint32_t netId) const;
  void disconnect(int connectionId, const std::string& reason);

  // Hooks for the game's network service.
  std::function<void(const std::string& scene)> onServerSceneChanged;
  std::function<void(NetConnection&)> onServerAddPlayer;
  std::function<void(NetConnection&)> onServerConnect;
  std::function<void(NetConnection&)> onServerDisconnect;
  std::function<void()> onClientConnect;
  std::function<void(const std::string& reason)> onClientDisconnect;
  std::function<void(const std::string& scene)> onClientSceneChanged;

  // Server: whether the transform-only updates of `object` reach `conn` this frame (a client
  // hears of far characters only when they come near again). Unset: every connection. Spawns,
  // destroys, calls and every other value reach every connection whatever it says; an object
  // that becomes relevant again arrives with its current transform.
  std::function<bool(const NetConnection& conn, const SceneObject& object)> transformRelevant;
  // Real seconds a transform sent only unreliably stays unchanged before it is sent once more on
  // the reliable channel, so that a lost last update does not leave a copy where it was.
  double transformSettleSeconds = 1.0;

  const NetStats& stats() const { return stats_; }
  TransportStats transportStats() const;
  Transport* transport() { return transport_.get(); }
  NetConnection* currentSender() const { return currentSender_; }

  // Message handling, exposed for the fuzz target and tests: as if `bytes` arrived from `peer`.
  void handleServerMessage(PeerId peer, Channel channel, std::span<const uint8_t> bytes);
  void handleClientMessage(std::span<const uint8_t> bytes);

  // Game code that refuses the arguments of a command it accepted counts it here, as a malformed
  // message of the sender. False when the connection was disconnected for it.
  bool reportViolation(NetConnection& conn, const std::string& why) {
    return violation(conn, &NetStats::droppedMalformed, why);
  }
  // The server's tunables (net/net_tunables.h): rate classes, the violation limit, the default
  // send interval, the peers-per-address cap and the handshake and scene-load timeouts.
  Tunables& tunables() { return tunables_; }
  const Tunables& tunables() const { return tunables_; }

  // WorldSystem
  void onInbox() override;
  void onEndOfFrame() override;

  // Used by NetComponent.
  void invoke(NetComponent& c, CallKind kind, NetConnection* to, CallKey key, CallbackRef<void()> local,
              CallbackRef<void(NetWriter&, size_t)> encode);
  void forgetIdentity(NetIdentity& id);
  // Server: a component changed a synchronised value; its object joins the update pass, which
  // looks only at the objects that changed since they were last sent.
  void noteDirty(NetComponent& c);

 private:
  struct Spawned {
    Ref<SceneObject> object;
    Ref<NetIdentity> identity;
    bool announced = false;  // the spawn message went out to the ready clients
  };

  void reset();
  void onSceneLoaded(const std::string& scene);
  void pollTransport();
  void flushSpawns();
  void flushUpdates();
  void flushDestroys();
  void announce(uint32_t netId);
  void sendSpawn(NetConnection& conn, Spawned& s);
  void sendOwner(NetConnection& conn, NetIdentity& id);
  void startLocalHooks(NetIdentity& id, bool fresh);
  void sendTo(NetConnection& conn, Channel ch, const NetWriter& w);
  void sendToReady(Channel ch, const NetWriter& w);
  void sendToServer(Channel ch, const NetWriter& w);
  bool violation(NetConnection& conn, uint64_t NetStats::*counter, const std::string& why, double weight = 1);
  bool takeToken(NetConnection& conn, RateClass rate);
  void readyConnection(NetConnection& conn);
  // A new transport peer; refused when its address holds net.peers_per_address already.
  void serverConnect(PeerId peer);
  // Connections that have not greeted within net.greet_timeout, or not reported the scene loaded
  // within net.scene_load_timeout of being asked to load it, give their slot back.
  void dropSilentConnections();
  bool userIdTaken(const std::string& userId) const;
  // For a connection that greeted with an empty id: "guest-" and its connection id, made unique.
  std::string serverMadeUserId(int connectionId) const;
  void readyRecordingConnections();
  // The one way bytes leave for a connection: a recording connection's sink, else the transport.
  void sendBytes(NetConnection& conn, Channel ch, std::span<const uint8_t> bytes);
  NetConnection* byPeer(PeerId peer);
  void clientSpawn(NetReader& r);
  void clientUpdate(NetReader& r);
  void clientCall(NetReader& r, CallKind kind);
  void clientWelcome(NetReader& r);
  void clientBatch(NetReader& r);
  struct PackState;
  PackState& pack();
  // Which values an update carries: the dirty ones that must arrive, the dirty transform, or the
  // current transform whatever is dirty.
  enum class UpdatePart : uint8_t { Reliable, Transform, CurrentTransform };
  void writeUpdate(NetWriter& out, uint32_t netId, const std::vector<NetComponent*>& comps, UpdatePart part);
  void sendPacked();

  World& world_;
  Tunables tunables_;
  std::unique_ptr<Transport> transport_;
  bool server_ = false;
  bool client_ = false;
  bool welcomed_ = false;
  PeerId serverPeer_ = 0;
  int localConnectionId_ = -1;
  std::string userId_, userName_;
  std::string serverScene_;
  uint32_t sceneSeq_ = 0;        // server: loads since the start; a Ready must name the latest
  uint32_t clientSceneSeq_ = 0;  // client: the load the server asked for last
  std::map<int, NetConnection> connections_;
  int nextConnectionId_ = 1;
  uint32_t nextNetId_ = 1;
  std::map<uint32_t, Spawned> spawned_;
  std::vector<uint32_t> pendingDestroys_;
  NetWriter destroyMessage_;
  std::vector<uint32_t> changed_, changedNext_;  // objects with dirty values, by id
  std::vector<NetComponent*> updateComps_;         // the update pass's components of one object
  NetConnection* currentSender_ = nullptr;
  NetStats stats_;
  int sceneSub_ = 0;
  bool clientAwaitingScene_ = false;
  std::string disconnectReason_;
  std::unique_ptr<PackState, void (*)(PackState*)> pack_{nullptr, nullptr};
  NetMessageTap* clientTap_ = nullptr;
};

}  // namespace valkor
