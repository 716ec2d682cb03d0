#pragma once
// Steps a world one frame at a time: as fast as possible, or paced at 60 frames per second of
// wall-clock time.

#include <chrono>
#include <functional>
#include <thread>

#include "engine/world.h"
#include "platform/http.h"
#include "platform/services.h"

namespace valkor {

// Lets the world's running HTTP transfers finish, for at most their own time-out of wall time, so
// the frame that shows a download's result is the same in every run.
inline void waitForDownloads(World& w) {
  HttpClient* http = platform(w).http.get();
  if (!http || http->running() == 0) return;
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(HttpRequest::kDefaultTimeout + 1);
  for (http->poll(); http->running() > 0 && std::chrono::steady_clock::now() < until; http->poll())
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

class RunLoop {
 public:
  RunLoop(World& w, bool paced) : world_(w), paced_(paced), next_(std::chrono::steady_clock::now()) {}

  // Optional: feeding input before each frame, watching after it.
  std::function<void()> beforeFrame, afterFrame;

  void frame() {
    if (beforeFrame) beforeFrame();
    world_.step();
    if (afterFrame) afterFrame();
    if (!paced_) return;
    next_ += std::chrono::microseconds(16667);
    auto now = std::chrono::steady_clock::now();
    if (next_ > now)
      std::this_thread::sleep_until(next_);
    else if (now - next_ > std::chrono::milliseconds(250))
      next_ = now;  // fell far behind (a stall); do not race to catch up
  }

 private:
  World& world_;
  bool paced_;
  std::chrono::steady_clock::time_point next_;
};

}  // namespace valkor
