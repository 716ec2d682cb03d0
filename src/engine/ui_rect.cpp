/*
 * Resolves rectangles by recursion: localRect asks parentRect, which calls localRect on the
 * nearest ancestor with a RectTransform, until the canvas screen ends the walk. Each level hands
 * down its rectangle, with the pivot as origin, and a frame that maps it to the screen; the public
 * queries read that pair. Nothing is cached, so a query walks the ancestors again.
 */
#include "engine/ui_rect.h"

#include "engine/scene_object.h"
#include "engine/world.h"

namespace valkor {

CanvasScreen& canvasScreen(World& w) { return w.state<CanvasScreen>(); }

void RectTransform::parentRect(vec2& min, vec2& max, Frame& frame) const {
  SceneObject* p = object().parent();
  RectTransform* pr = nullptr;
  // Objects without a RectTransform are skipped, and so is their scale.
  for (; p && !pr; p = p->parent()) pr = p->getComponent<RectTransform>();
  if (pr) {
    pr->localRect(min, max, frame);
    return;
  }
  const CanvasScreen& s = canvasScreen(world());
  min = {0, 0};
  max = {s.width, s.height};
  frame = {};
}

void RectTransform::localRect(vec2& min, vec2& max, Frame& frame) const {
  vec2 pmin, pmax;
  Frame pf;
  parentRect(pmin, pmax, pf);
  vec2 psize = pmax - pmin;
  vec2 amin{pmin.x + psize.x * anchorMin.x, pmin.y + psize.y * anchorMin.y};
  vec2 amax{pmin.x + psize.x * anchorMax.x, pmin.y + psize.y * anchorMax.y};
  // With a parent width of 1280, anchors at 0 and 1 and a sizeDelta of -20, the width is 1260.
  vec2 sz = (amax - amin) + sizeDelta;
  vec2 pivotPoint{amin.x + (amax.x - amin.x) * pivot.x + anchoredPosition.x,
                  amin.y + (amax.y - amin.y) * pivot.y + anchoredPosition.y};
  min = {-sz.x * pivot.x, -sz.y * pivot.y};
  max = {sz.x * (1 - pivot.x), sz.y * (1 - pivot.y)};
  vec3 s = transform().localScale;
  frame.origin = pf.apply(pivotPoint);
  frame.scale = {pf.scale.x * s.x, pf.scale.y * s.y};
}

vec2 RectTransform::size() const {
  vec2 min, max;
  Frame f;
  localRect(min, max, f);
  return max - min;
}

std::array<vec2, 4> RectTransform::screenCorners() const {
  vec2 min, max;
  Frame f;
  localRect(min, max, f);
  return {f.apply(min), f.apply({min.x, max.y}), f.apply(max), f.apply({max.x, min.y})};
}

vec2 RectTransform::screenToLocal(vec2 p) const {
  vec2 min, max;
  Frame f;
  localRect(min, max, f);
  // A zero scale has no inverse, so that axis yields 0.
  auto inv = [](float v, float o, float s) { return s != 0 ? (v - o) / s : 0.f; };
  return {inv(p.x, f.origin.x, f.scale.x), inv(p.y, f.origin.y, f.scale.y)};
}

bool RectTransform::containsScreenPoint(vec2 p) const {
  vec2 min, max;
  Frame f;
  localRect(min, max, f);
  if (f.scale.x == 0 || f.scale.y == 0) return false;
  // Testing in unscaled space keeps the comparison right when a negative scale mirrors the
  // rectangle.
  vec2 q{(p.x - f.origin.x) / f.scale.x, (p.y - f.origin.y) / f.scale.y};
  return q.x >= min.x && q.x <= max.x && q.y >= min.y && q.y <= max.y;
}

}  // namespace valkor
