#pragma once
// Eight on-screen buttons, each with a one-frame pressed flag and a held flag. A pointer down sets
// both and starts the button's reset, which clears pressed at the end of that frame; a pointer up
// clears held. A press therefore gives exactly one action, even when the finger is up again
// before the frame ran.

#include <array>

#include "engine/engine.h"

namespace valkor {

class ButtonPad : public Component {
  VALKOR_COMPONENT(ButtonPad, Component)

 public:
  // button1Pressed, button1Held, ... button8Pressed, button8Held.
  std::array<bool, 16> flags{};

  bool pressed(int n) const { return valid(n) && flags[static_cast<size_t>(2 * (n - 1))]; }
  bool held(int n) const { return valid(n) && flags[static_cast<size_t>(2 * (n - 1) + 1)]; }
#define VALKOR_PAD_BUTTON(N)                                  \
  bool Button##N##Pressed() const { return pressed(N); }      \
  bool Button##N##Held() const { return held(N); }            \
  void Button##N##_OnPinterDown() { OnPinterDown(N); }        \
  void Button##N##_OnPointerUp() { OnPointerUp(N); }          \
  void ResetButton##N() { startRoutine(resetButton(N)); }
  VALKOR_PAD_BUTTON(1)
  VALKOR_PAD_BUTTON(2)
  VALKOR_PAD_BUTTON(3)
  VALKOR_PAD_BUTTON(4)
  VALKOR_PAD_BUTTON(5)
  VALKOR_PAD_BUTTON(6)
  VALKOR_PAD_BUTTON(7)
  VALKOR_PAD_BUTTON(8)
#undef VALKOR_PAD_BUTTON

  // Button n (1..8): the pointer went down / up on it.
  void OnPinterDown(int n);
  void OnPointerUp(int n);
  // Activates or deactivates the pad's child object btnNumber - 1.
  void EnableButton(int btnNumber, bool enable);
  // The child object of button n, if any (its rectangle is where a touch presses it).
  SceneObject* buttonObject(int n) const;

 private:
  static bool valid(int n) { return n >= 1 && n <= 8; }
  Routine resetButton(int n);
};

}  // namespace valkor
