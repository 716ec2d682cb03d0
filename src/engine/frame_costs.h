#pragma once
// Wall time spent in a few named parts of the frames, for benchmarks that report where a frame
// goes. Nothing is measured unless a meter is installed (FrameCosts::install): then each part's
// scope adds its duration, a scope nested in one of the same part counting once. A part may sit
// inside another (a bot's ray cast is part of its decisions too), so the parts need not add up.
// One meter per process and thread of the measured world; benchmarks only.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace valkor {

enum class FramePart : uint8_t { BotDecisions, RayCasts, Navigation, Count };

class FrameCosts {
 public:
  static constexpr size_t kParts = static_cast<size_t>(FramePart::Count);

  // Installs `meter` (null: none) for the calling thread; returns the previous one.
  static FrameCosts* install(FrameCosts* meter) {
    FrameCosts* previous = current_;
    current_ = meter;
    return previous;
  }
  static FrameCosts* current() { return current_; }

  double seconds(FramePart p) const { return seconds_[static_cast<size_t>(p)]; }
  uint64_t calls(FramePart p) const { return calls_[static_cast<size_t>(p)]; }
  void reset() { *this = FrameCosts{}; }

 private:
  friend class FrameCostScope;
  static inline thread_local FrameCosts* current_ = nullptr;
  std::array<double, kParts> seconds_{};
  std::array<uint64_t, kParts> calls_{};
  std::array<int, kParts> depth_{};
};

// Adds the time until the end of the scope to `part` of the installed meter, if any.
class FrameCostScope {
 public:
  explicit FrameCostScope(FramePart part) : meter_(FrameCosts::current_), part_(static_cast<size_t>(part)) {
    if (!meter_) return;
    if (meter_->depth_[part_]++ == 0) start_ = std::chrono::steady_clock::now();
  }
  ~FrameCostScope() {
    if (!meter_ || --meter_->depth_[part_] != 0) return;
    meter_->seconds_[part_] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    ++meter_->calls_[part_];
  }
  FrameCostScope(const FrameCostScope&) = delete;
  FrameCostScope& operator=(const FrameCostScope&) = delete;

 private:
  FrameCosts* meter_;
  size_t part_;
  std::chrono::steady_clock::time_point start_{};
};

}  // namespace valkor
