// The server's updates of one frame, and how they travel. Each due component's delta is split: the
// values that may travel unreliably (a transform) go as their own delta on the unreliable channel,
// everything else as a delta on the reliable channel, so a lost packet never loses anything but a
// position the next update replaces. Transform deltas reach only the connections the game finds
// them relevant to; a connection that missed some gets the current transform when the object is
// relevant to it again, and a transform that stopped changing after an unreliable send is sent
// once more reliably. Per connection and channel, the frame's messages are packed into as few
// packets as fit.

#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "net/network_manager.h"

namespace valkor {

namespace {
// Unreliable packets stay below a common path MTU: a fragment lost loses the whole packet.
constexpr size_t kUnreliablePacket = 1200;
}  // namespace

struct NetworkManager::PackState {
  struct Part {
    uint32_t netId;
    Channel channel;
    bool transform;  // relevance decides who gets it
    size_t begin, size;
  };
  std::vector<Part> parts;
  NetWriter bytes;  // every part's message, one after another
  NetWriter message, section, component;
  std::vector<NetComponent*> comps;  // the networked components of the object being written
  struct Batch {
    NetWriter w;
    size_t count = 0;
    size_t firstBegin = 0;  // where the first message starts in w (after the type byte)
  };
  Batch batches[2];
  std::map<int, std::vector<uint32_t>> stale;  // per connection: objects whose transform it missed
  std::map<uint32_t, double> settle;           // object -> real time of its last unreliable transform
};

NetworkManager::PackState& NetworkManager::pack() {
  if (!pack_) pack_ = {new PackState, [](PackState* p) { delete p; }};
  return *pack_;
}

void NetworkManager::writeUpdate(NetWriter& out, uint32_t netId, const std::vector<NetComponent*>& comps,
                                 UpdatePart part) {
  PackState& p = pack();
  out.clear();
  out.writeU8(static_cast<uint8_t>(NetMsg::Update));
  out.writePacked(netId);
  uint32_t count = 0;
  NetWriter& body = p.section;
  body.clear();
  NetWriter& one = p.component;
  for (size_t i = 0; i < comps.size(); ++i) {
    NetComponent* c = comps[i];
    if (!c) continue;
    uint32_t u = c->unreliableBits();
    uint32_t mask = part == UpdatePart::Reliable    ? (c->dirtyBits() & ~u)
                    : part == UpdatePart::Transform ? (c->dirtyBits() & u)
                                                    : u;
    if (!mask) continue;
    one.clear();
    c->writeDelta(one, mask);
    body.writePacked(static_cast<uint32_t>(i));
    body.writePacked(static_cast<uint32_t>(one.size()));
    body.writeBytes(one.data());
    ++count;
  }
  if (count == 0) {
    out.clear();
    return;
  }
  out.writePacked(count);
  out.writeBytes(body.data());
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
  PackState& p = pack();
  p.parts.clear();
  p.bytes.clear();
  auto isDue = [now](const NetComponent* c) { return c->dirtyBits() && now - c->lastSendTime >= c->sendInterval; };
  auto addPart = [&](uint32_t netId, Channel ch, bool transform) {
    if (p.message.size() == 0) return;
    p.parts.push_back({netId, ch, transform, p.bytes.size(), p.message.size()});
    p.bytes.writeBytes(p.message.data());
  };
  // Only the objects that changed since they were last sent, in id order (as the clients have
  // always seen them). An object leaves the list once nothing of it is dirty; one still waiting
  // for its interval stays for a later frame.
  changedNext_.clear();
  std::sort(changed_.begin(), changed_.end());
  for (uint32_t netId : changed_) {
    auto found = spawned_.find(netId);
    if (found == spawned_.end()) continue;
    Spawned& s = found->second;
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
    std::vector<NetComponent*>& comps = p.comps;
    identity->netComponents(comps);
    // Only the due components take part; the others keep their bits for a later frame.
    for (NetComponent*& c : comps)
      if (c && !isDue(c)) c = nullptr;
    if (anyRemote) {
      writeUpdate(p.message, netId, comps, UpdatePart::Reliable);
      addPart(netId, Channel::Reliable, false);
      writeUpdate(p.message, netId, comps, UpdatePart::Transform);
      if (p.message.size()) {
        addPart(netId, Channel::Unreliable, true);
        p.settle[netId] = now;
      }
    }
    for (NetComponent* c : comps)
      if (c) {
        c->clearDirtyBits();
        c->lastSendTime = now;
      }
    identity->netComponents(comps);
    for (NetComponent* c : comps)
      if (c && c->dirtyBits()) {
        identity->updateQueued = true;
        changedNext_.push_back(netId);
        break;
      }
  }
  changed_.swap(changedNext_);
  // Transforms that went out unreliably and have not changed since: once more, reliably.
  double settleAfter = transformSettleSeconds > 0 ? transformSettleSeconds : 1.0;
  for (auto it = p.settle.begin(); it != p.settle.end();) {
    if (now - it->second < settleAfter) {
      ++it;
      continue;
    }
    auto found = spawned_.find(it->first);
    if (anyRemote && found != spawned_.end() && found->second.identity && found->second.object) {
      found->second.identity->netComponents(p.comps);
      writeUpdate(p.message, it->first, p.comps, UpdatePart::CurrentTransform);
      addPart(it->first, Channel::Reliable, true);
    }
    it = p.settle.erase(it);
  }
  if (anyRemote) sendPacked();
}

void NetworkManager::sendPacked() {
  PackState& p = pack();
  size_t caps[2] = {transport_ ? transport_->maxMessageSize() : kMaxMessageSize,
                    std::min(kUnreliablePacket, transport_ ? transport_->maxMessageSize() : kMaxMessageSize)};
  for (auto it = p.stale.begin(); it != p.stale.end();)
    it = connections_.count(it->first) ? std::next(it) : p.stale.erase(it);

  for (auto& entry : connections_) {
    const int id = entry.first;
    NetConnection& conn = entry.second;
    if (conn.isLocal || !conn.ready) continue;
    for (auto& b : p.batches) {
      b.w.clear();
      b.count = 0;
    }
    auto flushBatch = [&](int ch) {
      PackState::Batch& b = p.batches[ch];
      if (b.count == 0) return;
      if (b.count == 1) {
        // A lone message goes as itself.
        NetReader r(b.w.data());
        r.readU8();
        uint32_t len = r.readPacked();
        auto one = r.readBytes(len);
        sendBytes(conn, static_cast<Channel>(ch), one);
      } else {
        sendBytes(conn, static_cast<Channel>(ch), b.w.data());
        ++stats_.batchesSent;
      }
      b.w.clear();
      b.count = 0;
    };
    auto append = [&](Channel channel, std::span<const uint8_t> msg) {
      int ch = static_cast<int>(channel);
      PackState::Batch& b = p.batches[ch];
      if (b.count > 0 && b.w.size() + msg.size() + 5 > caps[ch]) flushBatch(ch);
      if (b.count == 0) b.w.writeU8(static_cast<uint8_t>(NetMsg::Batch));
      b.w.writePacked(static_cast<uint32_t>(msg.size()));
      b.w.writeBytes(msg);
      ++b.count;
    };
    auto relevant = [&](uint32_t netId) {
      // A recording connection hears everything, as the one that records the whole match.
      if (!transformRelevant || conn.recording) return true;
      auto found = spawned_.find(netId);
      SceneObject* o = found != spawned_.end() ? found->second.object.get() : nullptr;
      return !o || transformRelevant(conn, *o);
    };
    std::vector<uint32_t>& stale = p.stale[id];
    // Objects this connection missed the transform of, relevant again: their current transform.
    for (size_t i = 0; i < stale.size();) {
      auto found = spawned_.find(stale[i]);
      if (found == spawned_.end() || !found->second.identity || !found->second.object) {
        stale.erase(stale.begin() + long(i));
        continue;
      }
      if (!relevant(stale[i])) {
        ++i;
        continue;
      }
      writeUpdate(p.message, stale[i], found->second.identity->netComponents(), UpdatePart::CurrentTransform);
      if (p.message.size()) append(Channel::Reliable, p.message.data());
      stale.erase(stale.begin() + long(i));
    }
    for (const PackState::Part& part : p.parts) {
      std::span<const uint8_t> msg(p.bytes.data().data() + part.begin, part.size);
      if (part.transform && !relevant(part.netId)) {
        if (std::find(stale.begin(), stale.end(), part.netId) == stale.end()) stale.push_back(part.netId);
        ++stats_.transformUpdatesFiltered;
        continue;
      }
      if (part.transform && part.channel == Channel::Unreliable) ++stats_.transformUpdatesSent;
      append(part.channel, msg);
      ++stats_.updatesSent;
    }
    flushBatch(0);
    flushBatch(1);
  }
}

void NetworkManager::clientBatch(NetReader& r) {
  while (!r.atEnd()) {
    uint32_t len = r.readPacked();
    auto bytes = r.readBytes(len);
    if (r.failed()) {
      world_.log().error("ignored the rest of a cut-short batch from the server");
      return;
    }
    // Batches do not nest.
    if (bytes.empty() || bytes[0] == static_cast<uint8_t>(NetMsg::Batch)) continue;
    handleClientMessage(bytes);
    if (!client_) return;  // a message of the batch ended the connection
  }
}

}  // namespace valkor
