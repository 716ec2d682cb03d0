#pragma once
// A confirmation popup: its holder keeps the two pending callbacks, its buttons run one of them.

#include <functional>

#include "engine/ui_text.h"

namespace valkor {

// The holder of a popup's pending callbacks; the scene's one popup.
class Popup : public Component {
  VALKOR_COMPONENT(Popup, Component)

 public:
  std::function<void()> callBack1Tmp;  // confirm
  std::function<void()> callBack2Tmp;  // cancel
};

class PopUpInfo : public Component {
  VALKOR_COMPONENT(PopUpInfo, Component)

 public:
  Ref<Text> ContentText;
  Ref<Popup> popup;  // the scene's Popup when not set

  // Run the confirm or cancel callback when set, then forget both and switch the popup off.
  void Ok();
  void Close();

  void onStart() override;

 private:
  void finish(bool confirm);
};

}  // namespace valkor
