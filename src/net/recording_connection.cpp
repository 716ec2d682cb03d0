// The server's recording connection: a client without a peer, for recorders and spectators.

#include "net/network_manager.h"

#include "net/network_messages.h"

namespace valkor {

NetConnection* NetworkManager::addRecordingConnection(std::function<void(Channel, std::span<const uint8_t>)> sink,
                                                      const std::string& userId, const std::string& userName) {
  if (!server_ || !sink) return nullptr;
  int id = nextConnectionId_++;
  NetConnection& c = connections_[id];
  c.connectionId = id;
  c.recording = true;
  c.userId = userId.substr(0, kMaxUserIdBytes);
  c.userName = userName.substr(0, kMaxUserNameBytes);
  c.lastViolationDecay = world_.time().realtimeSinceStartup;
  c.recordingSink = std::move(sink);
  return &c;
}

void NetworkManager::readyRecordingConnections() {
  for (auto& [id, conn] : connections_) {
    if (!conn.recording) continue;
    if (!conn.greeted) {
      // Welcomed once the server's first scene stands, as a client that connects after start-up
      // is: it loads that scene once, not the one being replaced as well.
      if (sceneSeq_ == 0) continue;
      conn.greeted = true;
      NetWriter w = detail::beginMessage(NetMsg::Welcome);
      w.writePacked(static_cast<uint32_t>(id));
      w.writeString(serverScene_);
      w.writePacked(sceneSeq_);
      sendTo(conn, Channel::Reliable, w);
      conn.recordingReadyDue = true;
      continue;
    }
    if (conn.recordingReadyDue) {
      conn.recordingReadyDue = false;
      if (!conn.ready) readyConnection(conn);
    }
  }
}

}  // namespace valkor
