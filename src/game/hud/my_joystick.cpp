/*
 * Turns a held finger into a stick value. The press only records the finger; onFrame then polls
 * that finger's touch. TouchJoystick runs the base step first, so listeners get the value of the
 * same frame.
 */
#include "game/hud/my_joystick.h"

#include <cmath>

#include "engine/input.h"
#include "game/ui/joystick_events.h"

namespace valkor {

void MyJoystick::onPointerDown(const PointerEventData& e) {
  isPress = true;
  finger_ = e.fingerId;
}

void MyJoystick::onPointerUp(const PointerEventData&) {
  isPress = false;
  finger_ = -1;
  if (Image* knob = knobImg.get())
    if (RectTransform* r = knob->rect()) r->anchoredPosition = {};
}

void MyJoystick::onFrame() {
  if (!isPress) return;
  Image* bg = bgImg.get();
  RectTransform* rect = bg ? bg->rect() : nullptr;
  const Touch* t = Input::of(world()).touch(finger_);
  if (!rect || !t) return;
  vec2 size = rect->size();
  // A background without area cannot give a value: the last one stays.
  if (!(size.x > 0) || !(size.y > 0)) return;
  vec2 local = rect->screenToLocal(t->position);
  if (!std::isfinite(local.x) || !std::isfinite(local.y)) return;
  vec2 p{2 * local.x / size.x, 2 * local.y / size.y};
  float len = p.magnitude();
  // Only longer values are shortened, keeping their direction: (1, 1) becomes about (0.71, 0.71).
  if (len > 1) p = p / len;
  inputVector = p;
  // At full deflection the knob moves 0.4 of the background's size, 80 on a width of 200.
  if (Image* knob = knobImg.get())
    if (RectTransform* r = knob->rect()) r->anchoredPosition = {p.x * size.x / 2.5f, p.y * size.y / 2.5f};
}

void TouchJoystick::onPointerUp(const PointerEventData& e) {
  MyJoystick::onPointerUp(e);
  // Cleared before the call, so a listener that reads input() sees zero.
  inputVector = {};
  JoystickEvents::of(world()).moveEnd.call();
}

void TouchJoystick::onFrame() {
  MyJoystick::onFrame();
  if (isPress) JoystickEvents::of(world()).move.call(inputVector);
}

}  // namespace valkor
