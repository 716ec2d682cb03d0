#pragma once
// The server's side of an orchestrator's local REST interface (a sidecar on this machine that
// starts game servers, watches their health, hands them to players and stops them):
//   POST /ready {}      once the lobby is hosted; retried while the sidecar starts, for at most
//                       ReadyTimeout seconds (then `failed`)
//   POST /health {}     every HealthInterval seconds from the frame loop, each asynchronous and
//                       bounded by HealthTimeout, so a stalled loop stops the pings
//   GET /gameserver     every second until its state is "Allocated"; then the labels
//                       "valkor/min-players" and "valkor/level" set MinimumPlayer and the level
//   POST /shutdown {}   once the dedicated server is idle after its match (`done` after it)
// Until the allocation the lobby does not start a match.

#include <memory>
#include <string>

#include "engine/engine.h"

namespace valkor {

struct HttpTransfer;

class OrchestratorLink : public Component {
  VALKOR_COMPONENT(OrchestratorLink, Component)

 public:
  std::string BaseUrl = "http://localhost:9358";
  float ReadyTimeout = 30;
  float ReadyRetry = 1;
  float HealthInterval = 2;
  float HealthTimeout = 1;
  float PollInterval = 1;

  bool ready = false;      // the sidecar took the ready call
  bool allocated = false;  // the game server was allocated
  bool failed = false;     // the sidecar never took the ready call
  bool done = false;       // the shutdown call ended (answered or not)

  void onStart() override;
  void onFrame() override;

  // Asks for the shutdown now (the server is going).
  void Shutdown();
  // Reads the sidecar's game server record (outside text): once its state is "Allocated" the
  // allocation's labels are applied and `allocated` is set. Anything else changes nothing.
  void readAllocation(const std::string& body);

 private:
  double now() const { return world().time().realtimeSinceStartup; }
  std::shared_ptr<HttpTransfer> post(const std::string& path, float timeout);

  double firstReady_ = -1;
  double nextReady_ = 0;
  double nextHealth_ = 0;
  double nextPoll_ = 0;
  std::shared_ptr<HttpTransfer> readyCall_;
  std::shared_ptr<HttpTransfer> pollCall_;
  std::shared_ptr<HttpTransfer> shutdownCall_;
  std::shared_ptr<HttpTransfer> healthCall_;
};

}  // namespace valkor
