#pragma once
// The spectator's web server: serves the embedded page, the map outline and the state stream
// (server-sent events, one JSON state per event) on the address it is given, and nothing else.
//
// Threads: the main thread publishes an immutable snapshot (the state already encoded) about 10
// times a second; the server's threads only copy the latest snapshot pointer and read the replay
// controls the page sets, and touch nothing else of the world. A viewer that reads slowly misses
// states; the match never waits for it. Viewers beyond the cap are refused with 503. A request
// whose Host header is not the bound address is refused (a page elsewhere cannot reach the
// server through a name that resolves to it); controls are taken only with the page's own header,
// which a page of another origin cannot send without a preflight this server never answers.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "game/content/content.h"
#include "game/session/spectator_state.h"
#include "net/transport.h"

namespace httplib {
class Server;
}

namespace valkor {

class SpectatorServer {
 public:
  static constexpr int kDefaultViewers = 8;
  static constexpr int kMaxViewers = 64;

  // `replay`: the page shows the replay controls and POST /control is served.
  SpectatorServer(const MapData& map, int maxViewers, bool replay);
  ~SpectatorServer();
  SpectatorServer(const SpectatorServer&) = delete;
  SpectatorServer& operator=(const SpectatorServer&) = delete;

  // Binds and starts serving on its own threads; false with `error` when it cannot bind.
  bool start(const Address& at, std::string& error);
  void stop();
  Address address() const { return bound_; }

  // Main thread: the state to show from now on. Its world items go to each viewer only when they
  // changed since the last state that viewer was sent (and in the first state of every stream);
  // a state without "items" leaves the page's items as they were.
  void publish(const SpectatorState& state);
  // A whole state already encoded, sent to every viewer as it stands.
  void publishJson(std::string json);

  struct Control {
    bool paused = false;
    double speed = 0;        // 0: unchanged
    int64_t seekFrame = -1;  // -1: none
  };
  // Main thread: what the page asked for since the last call (pause stays as set).
  Control takeControl();
  // SIGINT or SIGTERM arrived (installed by start()).
  static bool stopRequested();

  int viewers() const { return viewers_.load(); }
  uint64_t published() const { return version_.load(); }

 private:
  // One published state: its JSON without the items, and the items of that state (null when the
  // JSON is whole as it stands), numbered so that a stream can tell whether it sent them.
  struct Snapshot {
    std::string json;
    std::shared_ptr<const std::string> items;
    uint64_t itemsVersion = 0;
  };
  std::shared_ptr<const Snapshot> latest() const;
  void swapIn(std::shared_ptr<Snapshot> snapshot);

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  Address bound_;
  std::string hostHeader_, hostHeaderDefault_;
  std::string mapJson_;
  int maxViewers_;
  bool replay_;
  mutable std::mutex mu_;
  std::shared_ptr<const Snapshot> latest_;
  std::shared_ptr<Snapshot> spare_;  // main thread: the buffer the next state is written into
  // Main thread: the items last encoded, their JSON and its number.
  std::vector<SpectatorState::Mark> lastItems_;
  std::shared_ptr<const std::string> itemsJson_;
  uint64_t itemsVersion_ = 0;
  std::atomic<uint64_t> version_{0};
  std::atomic<int> viewers_{0};
  std::atomic<bool> stopping_{false};
  std::atomic<bool> paused_{false};
  std::atomic<double> speed_{0};
  std::atomic<int64_t> seek_{-1};
};

}  // namespace valkor
