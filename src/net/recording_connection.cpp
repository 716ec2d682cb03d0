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
  c.greeted = true;
  c.userId = userId.substr(0, kMaxUserIdBytes);
  c.userName = userName.substr(0, kMaxUserNameBytes);
  c.lastViolationDecay = world_.time().realtimeSinceStartup;
  c.recordingSink = std::move(sink);
  NetWriter w = detail::beginMessage(NetMsg::Welcome);
  w.writePacked(static_cast<uint32_t>(id));
  w.writeString(serverScene_);
  w.writePacked(sceneSeq_);
  sendTo(c, Channel::Reliable, w);
  c.recordingReadyDue = true;
  return &c;
}

void NetworkManager::readyRecordingConnections() {
  for (auto& [id, conn] : connections_)
    if (conn.recording && conn.recordingReadyDue) {
      conn.recordingReadyDue = false;
      if (!conn.ready) readyConnection(conn);
    }
}

}  // namespace valkor
