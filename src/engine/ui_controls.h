#pragma once
// Controls of the retained interface as data: a canvas group (opacity and interactability of an
// object and everything below it), a toggle and a one-line input field. The button is in
// pointer.h with the pointer events that press it.

#include <string>
#include <string_view>

#include "engine/component.h"
#include "engine/pointer.h"
#include "engine/subscribers.h"

namespace valkor {

class CanvasGroup : public Component {
  VALKOR_COMPONENT(CanvasGroup, Component)

 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;

  // The opacity it gives its object: its own alpha times that of every group above it.
  float effectiveAlpha() const;
  // Whether a control below it takes input: every group from it up to the root interactable.
  bool effectiveInteractable() const;
};

// A switch that a click flips while it is interactable (and every canvas group above lets it).
// Setting isOn in code tells the listeners only when the value changes.
class Toggle : public PointerReceiver {
  VALKOR_COMPONENT(Toggle, PointerReceiver)

 public:
  bool interactable = true;
  Subscribers<bool> onValueChanged;

  bool isOn() const { return isOn_; }
  void setIsOn(bool on);
  // Without telling the listeners (a screen restoring its state).
  void setIsOnWithoutNotify(bool on) { isOn_ = on; }

  void onPointerClick(const PointerEventData&) override;

 private:
  bool isOn_ = false;
};

// A one-line text entry. Text set in code or typed is cut at characterLimit code points (0 or less:
// no limit); onEndEdit tells the text when the entry is submitted.
class InputField : public PointerReceiver {
  VALKOR_COMPONENT(InputField, PointerReceiver)

 public:
  int characterLimit = 0;
  bool interactable = true;
  Subscribers<const std::string&> onValueChanged;
  Subscribers<const std::string&> onEndEdit;

  const std::string& text() const { return text_; }
  void setText(std::string_view value);
  bool isFocused() const { return focused_; }
  // Typing: appended to the text while the field has the focus.
  void type(std::string_view chars);
  // Return: ends the edit, tells onEndEdit and gives up the focus.
  void submit();

  void onPointerClick(const PointerEventData&) override;

 private:
  std::string text_;
  bool focused_ = false;
};

}  // namespace valkor
