#pragma once
// An in-process network for tests and single-player: deterministic for a seed, with simulated
// latency, jitter and loss (loss applies to the unreliable channel only; the reliable channel
// arrives complete and in order, late by the simulated delay). Opens no socket.

#include <cstdint>
#include <memory>
#include <string>

#include "net/transport.h"

namespace valkor {

struct LinkConditions {
  double latency = 0;  // seconds, one way
  double jitter = 0;   // seconds, uniform in [0, jitter] added to each message
  double loss = 0;     // 0..1, unreliable channel only
};

class MemoryNetwork {
 public:
  explicit MemoryNetwork(uint64_t seed = 1, LinkConditions conditions = {});
  ~MemoryNetwork();

  // A server endpoint under `name`; null when the name is taken.
  std::unique_ptr<Transport> listen(const std::string& name);
  // A client endpoint; it reports Connected (peer = the server) or, when nobody listens under
  // `name`, Disconnected.
  std::unique_ptr<Transport> connect(const std::string& name);
  void setConditions(LinkConditions conditions);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace valkor
