/*
 * Turns clicks and typed text into toggle and input field state, and combines nested canvas
 * groups. A click counts only if the control is interactable and no group on its object or above
 * it refuses. Observers are called after the new state is stored.
 */
#include "engine/ui_controls.h"

#include "engine/scene_object.h"
#include "engine/utf8.h"

namespace valkor {

namespace {
bool groupsLetThrough(const SceneObject& o) {
  for (const SceneObject* p = &o; p; p = p->parent())
    if (const CanvasGroup* g = p->getComponent<CanvasGroup>(); g && !g->interactable) return false;
  return true;
}
}  // namespace

float CanvasGroup::effectiveAlpha() const {
  // Starts from this group's own alpha, so the walk begins at the parent: 0.5 inside 0.5 gives
  // 0.25.
  float a = alpha;
  for (const SceneObject* p = object().parent(); p; p = p->parent())
    if (const CanvasGroup* g = p->getComponent<CanvasGroup>()) a *= g->alpha;
  return a;
}

bool CanvasGroup::effectiveInteractable() const { return groupsLetThrough(object()); }

void Toggle::setIsOn(bool on) {
  if (on == isOn_) return;
  isOn_ = on;
  onValueChanged.call(on);
}

void Toggle::onPointerClick(const PointerEventData&) {
  if (interactable && groupsLetThrough(object())) setIsOn(!isOn_);
}

void InputField::setText(std::string_view value) {
  // The limit counts code points, not bytes; zero or less means no limit.
  std::string cut(characterLimit > 0 ? utf8::prefixCodePoints(value, static_cast<size_t>(characterLimit)) : value);
  if (cut == text_) return;
  text_ = std::move(cut);
  onValueChanged.call(text_);
}

void InputField::type(std::string_view chars) {
  if (focused_) setText(text_ + std::string(chars));
}

void InputField::submit() {
  if (!focused_) return;
  // Cleared before the call, so a handler that submits again returns at once.
  focused_ = false;
  onEndEdit.call(text_);
}

void InputField::onPointerClick(const PointerEventData&) {
  if (interactable && groupsLetThrough(object())) focused_ = true;
}

}  // namespace valkor
