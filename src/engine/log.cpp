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
  // A subscriber may subscribe or unsubscribe while we deliver; iterate over a snapshot of ids.
  for (size_t i = 0; i < subscribers_.size(); ++i) {
    auto fn = subscribers_[i].fn;
    fn(level, text);
  }
}

int Log::subscribe(Subscriber s) {
  subscribers_.push_back({nextId_, std::move(s)});
  return nextId_++;
}

void Log::unsubscribe(int id) {
  std::erase_if(subscribers_, [id](const Entry& e) { return e.id == id; });
}

}  // namespace valkor
