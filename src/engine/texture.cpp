/*
 * Reads pixels and bilinear samples from 8-bit RGBA pictures, and builds one-row ramps and
 * whole-texture sprites. sample() fetches its four neighbours through pixel(), which clamps to the
 * edges and turns the upward y into the top-first row order.
 */
#include "engine/texture.h"

#include <algorithm>
#include <cmath>

namespace valkor {

Color Texture::pixel(int x, int y) const {
  // The cast widens the product before it can overflow int, and a buffer shorter than the
  // dimensions claim gives white instead of a read past its end.
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4)
    return Color::white();
  x = std::clamp(x, 0, width - 1);
  y = std::clamp(y, 0, height - 1);
  size_t row = static_cast<size_t>(height - 1 - y);  // stored top row first
  const uint8_t* p = &rgba[(row * width + x) * 4];
  return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f};
}

Color Texture::sample(float u, float v) const {
  if (width <= 0 || height <= 0) return Color::white();
  if (!std::isfinite(u)) u = 0;
  if (!std::isfinite(v)) v = 0;
  // With width 4, u = 0.5 gives fx = 1.5, an even mix of pixels 1 and 2. At u = 0, x0 is -1, which
  // pixel() clamps to the edge.
  float fx = std::clamp(u, 0.f, 1.f) * width - 0.5f;
  float fy = std::clamp(v, 0.f, 1.f) * height - 0.5f;
  int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
  float tx = fx - x0, ty = fy - y0;
  auto mix = [](Color a, Color b, float t) {
    return Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
                 a.a + (b.a - a.a) * t};
  };
  Color bottom = mix(pixel(x0, y0), pixel(x0 + 1, y0), tx);
  Color top = mix(pixel(x0, y0 + 1), pixel(x0 + 1, y0 + 1), tx);
  return mix(bottom, top, ty);
}

Texture Texture::ramp(const std::vector<Color>& colors, std::string name) {
  Texture t;
  t.name = std::move(name);
  t.width = static_cast<int>(colors.size());
  t.height = colors.empty() ? 0 : 1;
  auto byte = [](float c) {
    // NaN passes through clamp unchanged, so it becomes 0 first; 0.5 rounds to 128.
    return static_cast<uint8_t>(std::lround(std::clamp(std::isfinite(c) ? c : 0.f, 0.f, 1.f) * 255));
  };
  for (const Color& c : colors) {
    t.rgba.push_back(byte(c.r));
    t.rgba.push_back(byte(c.g));
    t.rgba.push_back(byte(c.b));
    t.rgba.push_back(byte(c.a));
  }
  return t;
}

std::shared_ptr<const Sprite> Sprite::whole(std::shared_ptr<const Texture> texture, vec2 pivot) {
  auto s = std::make_shared<Sprite>();
  if (texture) {
    s->width = static_cast<float>(texture->width);
    s->height = static_cast<float>(texture->height);
  }
  s->texture = std::move(texture);
  s->pivot = pivot;
  return s;
}

}  // namespace valkor
