#include "engine/recent_log.h"

#include <mutex>
#include <set>
#include <string>

namespace valkor {

std::string_view internName(std::string_view name) {
  static std::mutex mutex;
  static std::set<std::string, std::less<>> names;  // nodes never move: the views stay valid
  std::lock_guard lock(mutex);
  auto it = names.find(name);
  if (it == names.end()) it = names.emplace(name).first;
  return *it;
}

}  // namespace valkor
