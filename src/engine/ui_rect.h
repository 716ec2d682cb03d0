#pragma once
// Rectangles of the retained interface. A RectTransform places its rectangle inside the rectangle
// of the nearest parent object that has one, or inside the canvas screen when there is none:
//
//   anchor corners = parent rectangle at anchorMin and anchorMax (fractions of its size)
//   size           = (anchor corners' distance) + sizeDelta
//   pivot point    = anchor corners interpolated at pivot, moved by anchoredPosition
//
// The object's local scale (x, y) scales the rectangle and everything below it about its pivot.
// Rotation is not applied. Screen coordinates are pixels with the origin at the bottom-left.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/color.h"
#include "engine/component.h"
#include "engine/graphic.h"
#include "engine/math.h"
#include "engine/texture.h"

namespace valkor {

class World;

// The size in pixels of the screen the canvases cover (one per world).
struct CanvasScreen {
  float width = 1280;
  float height = 720;
};
CanvasScreen& canvasScreen(World& w);

class RectTransform : public Component {
  VALKOR_COMPONENT(RectTransform, Component)

 public:
  vec2 anchorMin{0.5f, 0.5f};
  vec2 anchorMax{0.5f, 0.5f};
  vec2 pivot{0.5f, 0.5f};
  vec2 anchoredPosition{};
  vec2 sizeDelta{100, 100};

  // Size of the rectangle before any scale.
  vec2 size() const;
  // Corners in screen pixels: bottom-left, top-left, top-right, bottom-right.
  std::array<vec2, 4> screenCorners() const;
  // A screen point in the rectangle's own unscaled space (origin at the pivot).
  vec2 screenToLocal(vec2 screenPoint) const;
  bool containsScreenPoint(vec2 screenPoint) const;

 private:
  struct Frame {  // maps a point of a rectangle's local space to the screen
    vec2 origin{};
    vec2 scale{1, 1};
    vec2 apply(vec2 p) const { return {origin.x + p.x * scale.x, origin.y + p.y * scale.y}; }
  };
  // The rectangle of the parent in the parent's local space, and that space's frame.
  void parentRect(vec2& min, vec2& max, Frame& frame) const;
  void localRect(vec2& min, vec2& max, Frame& frame) const;
};

// A picture on a rectangle: its name and its colour (alpha 0 = fully transparent). A picture made
// at run time (a download) is shown in place of the named sprite while `picture` is set. A filled
// image shows the part fillAmount (0..1) of its picture, cut along fillMethod from fillOrigin.
class Image : public Graphic {
  VALKOR_COMPONENT(Image, Graphic)

 public:
  enum class Type : uint8_t { Simple, Filled };
  enum class FillMethod : uint8_t { Horizontal, Vertical, Radial360 };
  std::string sprite;
  std::shared_ptr<const Sprite> picture;
  Type imageType = Type::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  int fillOrigin = 0;  // 0: from the left (bottom, top for radial), 1: from the other side

  float fillAmount() const { return fillAmount_; }
  // Clamped to 0..1; anything not a number counts as 0.
  void setFillAmount(float amount) { fillAmount_ = amount > 0 ? (amount < 1 ? amount : 1) : 0; }

  RectTransform* rect() const { return getComponent<RectTransform>(); }

 private:
  float fillAmount_ = 1;
};

}  // namespace valkor
