#pragma once
// Colours of presentation components: red, green, blue and alpha in [0, 1].

namespace valkor {

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr bool operator==(const Color&) const = default;
  static constexpr Color white(float alpha = 1) { return {1, 1, 1, alpha}; }
};

}  // namespace valkor
