#pragma once
// Device identifiers and advertising ids appear in log lines only masked: "****" followed by the
// last four characters ("****" alone for an id of four characters or fewer, which would otherwise
// be shown whole).

#include <string>
#include <string_view>

namespace valkor {

inline std::string maskId(std::string_view id) {
  constexpr size_t kShown = 4;
  if (id.size() <= kShown) return "****";
  return "****" + std::string(id.substr(id.size() - kShown));
}

}  // namespace valkor
