/*
 * Counts each line under its level before passing it on, so a subscriber reading count() finds
 * that line included.
 */
#include "engine/log.h"

namespace valkor {

const char* toString(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "?";
}

void Log::write(LogLevel level, std::string_view text) {
  ++counts_[static_cast<int>(level)];
  subscribers_.call(level, text);
}

}  // namespace valkor
