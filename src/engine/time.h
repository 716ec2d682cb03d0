#pragma once
// Clocks of one world. The frame clock is injected: a ManualClock advances a fixed step per frame
// (tests and headless runs, as fast as the CPU allows), a SteadyClock measures the wall clock.

#include <chrono>
#include <cstdint>
#include <memory>

namespace valkor {

class FrameClock {
 public:
  virtual ~FrameClock() = default;
  // Real seconds that passed since the previous frame.
  virtual double nextFrameSeconds() = 0;
};

class ManualClock final : public FrameClock {
 public:
  explicit ManualClock(double step = 1.0 / 60.0) : step_(step) {}
  double nextFrameSeconds() override { return step_; }
  double step() const { return step_; }
  void setStep(double s) { step_ = s; }

 private:
  double step_;
};

class SteadyClock final : public FrameClock {
 public:
  double nextFrameSeconds() override;

 private:
  std::chrono::steady_clock::time_point last_{};
  bool started_ = false;
};

// Which clock a delayed call or a wait runs on.
enum class Clock : uint8_t { Game, Real };

struct Time {
  double time = 0;                  // game time: scaled, stands still at scale 0
  double deltaTime = 0;             // game seconds of this frame
  double unscaledDeltaTime = 0;     // real seconds of this frame (capped like deltaTime)
  double unscaledTime = 0;          // sum of unscaledDeltaTime
  double realtimeSinceStartup = 0;  // real seconds since the world was created
  double timeSinceLevelLoad = 0;    // game seconds since the active scene was loaded
  double timeScale = 1;
  double fixedDeltaTime = 0.02;
  double maximumDeltaTime = 1.0 / 3.0;
  uint64_t frameCount = 0;

  double now(Clock c) const { return c == Clock::Game ? time : realtimeSinceStartup; }
};

}  // namespace valkor
