#pragma once
// The wall clock and the local calendar, behind an interface so tests can fix the date.

#include <chrono>
#include <cstdint>
#include <string>

namespace valkor {

struct LocalDateTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

class WallClock {
 public:
  virtual ~WallClock() = default;
  virtual std::chrono::system_clock::time_point now() const = 0;
  // Local calendar fields of a moment (the device's time zone).
  virtual LocalDateTime local(std::chrono::system_clock::time_point t) const;
  LocalDateTime localNow() const { return local(now()); }
  // "yyyy/M/d H:mm:ss", the platform's default date-time text.
  std::string localNowText() const;
};

class SystemWallClock final : public WallClock {
 public:
  std::chrono::system_clock::time_point now() const override { return std::chrono::system_clock::now(); }
};

// A clock that stands where it is set (tests, and runs that must repeat exactly).
class FixedWallClock final : public WallClock {
 public:
  explicit FixedWallClock(std::chrono::system_clock::time_point t = {}) : t_(t) {}
  std::chrono::system_clock::time_point now() const override { return t_; }
  LocalDateTime local(std::chrono::system_clock::time_point t) const override;  // UTC
  void set(std::chrono::system_clock::time_point t) { t_ = t; }
  void advance(std::chrono::seconds s) { t_ += s; }

 private:
  std::chrono::system_clock::time_point t_;
};

}  // namespace valkor
