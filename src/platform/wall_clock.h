#pragma once
// The wall clock and the local calendar, behind an interface so tests can fix the date.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// The seconds from 1970-01-01 0:00:00 of the same calendar to a date-time written as localNowText
// writes it ("yyyy/M/d H:mm:ss"); none for any other text or a moment no calendar has. Two such
// values subtract to the seconds between two stamps of one clock.
std::optional<int64_t> secondsOfDateTimeText(std::string_view text);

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
