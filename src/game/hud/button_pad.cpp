/*
 * Maps button n to flags 2(n-1) for pressed and 2(n-1)+1 for held, so button 3 uses entries 4 and
 * 5.
 */
#include "game/hud/button_pad.h"

namespace valkor {

void ButtonPad::OnPinterDown(int n) {
  if (!valid(n)) return;
  flags[static_cast<size_t>(2 * (n - 1))] = true;
  flags[static_cast<size_t>(2 * (n - 1) + 1)] = true;
  startRoutine(resetButton(n));
}

void ButtonPad::OnPointerUp(int n) {
  if (valid(n)) flags[static_cast<size_t>(2 * (n - 1) + 1)] = false;
}

Routine ButtonPad::resetButton(int n) {
  // Code reading the flag during this frame still sees the press; held is left to OnPointerUp.
  co_await endOfFrame();
  flags[static_cast<size_t>(2 * (n - 1))] = false;
}

SceneObject* ButtonPad::buttonObject(int n) const {
  if (!valid(n) || static_cast<size_t>(n - 1) >= transform().childCount()) return nullptr;
  return &transform().child(static_cast<size_t>(n - 1))->object();
}

void ButtonPad::EnableButton(int btnNumber, bool enable) {
  if (SceneObject* o = buttonObject(btnNumber)) o->setActive(enable);
}

}  // namespace valkor
