#pragma once
// Controls of the retained interface as data: a canvas group (opacity and interactability of an
// object and everything below it) and a button (whether it accepts clicks).

#include "engine/component.h"

namespace valkor {

class CanvasGroup : public Component {
  VALKOR_COMPONENT(CanvasGroup, Component)

 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
};

class Button : public Component {
  VALKOR_COMPONENT(Button, Component)

 public:
  bool interactable = true;
};

}  // namespace valkor
