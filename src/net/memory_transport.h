#pragma once
// An in-process network for tests and single-player: deterministic for a seed, with simulated
// latency, jitter and loss (loss applies to the unreliable channel only; the reliable channel
// arrives complete and in order, late by the simulated delay). Opens no socket.
//
// Time is each endpoint's own (setTime). A message sent while the receiver's clock reads t is
// handed out by the receiver's poll() once its clock reaches t + latency + jitter (jitter uniform
// in [0, jitter), drawn from a generator seeded per link direction); a reliable message never
// before the previous one on its link. Connected events come first on a new link, at once.
// Disconnected follows the departing side's reliable messages, whether it called disconnect() or
// was destroyed. Server peer ids start at 1 and are never reused within one network. Endpoints
// keep working after the MemoryNetwork object is gone; only new connections need it. There is no
// framing, so wire bytes equal user bytes; a message lost to simulated loss counts as sent and
// dropped on the sender, a late unreliable one as dropped on the receiver.

#include <cstdint>
#include <memory>
#include <string>

#include "net/transport.h"

namespace valkor {

struct LinkConditions {
  double latency = 0;  // seconds, one way
  double jitter = 0;   // seconds, uniform in [0, jitter) added to each message
  double loss = 0;     // 0..1, unreliable channel only
};

class MemoryNetwork {
 public:
  explicit MemoryNetwork(uint64_t seed = 1, LinkConditions conditions = {});
  ~MemoryNetwork();

  // A server endpoint under `name`; null when the name is taken.
  std::unique_ptr<Transport> listen(const std::string& name);
  // A client endpoint; it reports Connected (peer = the server) or, when nobody listens under
  // `name`, Disconnected. The server sees it come from `fromHost` (Transport::peerHost).
  std::unique_ptr<Transport> connect(const std::string& name, const std::string& fromHost = "127.0.0.1");
  void setConditions(LinkConditions conditions);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace valkor
