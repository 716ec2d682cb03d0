#pragma once
// Textures and sprites as data: a texture is a picture's pixels (RGBA, 8 bits a channel, top row
// first), a sprite a rectangle of a texture with a pivot. Downloaded and packaged pictures become
// textures; colour ramps are textures sampled by coordinates.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/color.h"
#include "engine/math.h"

namespace valkor {

struct Texture {
  std::string name;
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4

  // The pixel at (x, y), x to the right, y up from the bottom row; clamped to the edges. White for
  // a texture without pixels.
  Color pixel(int x, int y) const;
  // Bilinear sample at texture coordinates (u, v) in [0, 1] (clamped), v = 0 at the bottom row,
  // pixel centres at (i + 0.5) / size.
  Color sample(float u, float v) const;
  // A texture of one row of colours, left to right (colour ramps).
  static Texture ramp(const std::vector<Color>& colors, std::string name = {});
};

struct Sprite {
  std::shared_ptr<const Texture> texture;
  // The rectangle inside the texture in pixels, from the bottom-left corner.
  float x = 0, y = 0, width = 0, height = 0;
  vec2 pivot{0.5f, 0.5f};  // fractions of the rectangle

  // The whole texture with the given pivot.
  static std::shared_ptr<const Sprite> whole(std::shared_ptr<const Texture> texture, vec2 pivot);
};

}  // namespace valkor
