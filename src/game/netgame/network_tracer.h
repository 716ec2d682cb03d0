#pragma once
// The server's outgoing traffic: the transport's byte counters (64 bits: a long-running server
// passes 2^31 bytes in hours), sampled once a second into bytes per second, as one line.

#include <cstdint>
#include <string>

#include "engine/engine.h"

namespace valkor {

class NetworkTracer : public Component {
  VALKOR_COMPONENT(NetworkTracer, Component)

 public:
  uint64_t userbyteTmp = 0;
  uint64_t totalbyteTmp = 0;
  float timeTmp = 0;
  uint64_t userbytePerSec = 0;
  uint64_t totalbytePerSec = 0;
  std::string Detail;
  bool ShowGUI = false;

  void onCreate() override;
  void onFrame() override;
  void onInterface() override;

  // The line for the given totals and rates.
  static std::string detailText(uint64_t total, uint64_t totalPerSec, uint64_t user, uint64_t userPerSec);
  static NetworkTracer* instance(World& w);

 private:
  bool sampled_ = false;
};

}  // namespace valkor
