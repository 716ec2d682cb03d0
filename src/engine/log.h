#pragma once
// The log of one world. Lines go to every subscriber in order; nothing is printed unless a
// subscriber prints it, so headless runs and tests decide where the text goes.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/subscribers.h"

namespace valkor {

enum class LogLevel : uint8_t { Info, Warning, Error };

const char* toString(LogLevel level);

class Log {
 public:
  using Subscriber = std::function<void(LogLevel, std::string_view)>;

  void info(std::string_view text) { write(LogLevel::Info, text); }
  void warning(std::string_view text) { write(LogLevel::Warning, text); }
  void error(std::string_view text) { write(LogLevel::Error, text); }
  void write(LogLevel level, std::string_view text);

  // Returns an id for unsubscribe().
  int subscribe(Subscriber s) { return subscribers_.add(std::move(s)); }
  void unsubscribe(int id) { subscribers_.remove(id); }

  uint64_t count(LogLevel level) const { return counts_[static_cast<int>(level)]; }

 private:
  Subscribers<LogLevel, std::string_view> subscribers_;
  uint64_t counts_[3] = {0, 0, 0};
};

}  // namespace valkor
