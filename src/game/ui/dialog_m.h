#pragma once
// The shared message dialog: the first one to start is the instance and survives scene loads.
// A caller shows a message with show(); the dialog's own close button hides it.

#include <string>

#include "engine/ui_text.h"
#include "game/core/single_instance.h"

namespace valkor {

class DialogM : public Component {
  VALKOR_COMPONENT(DialogM, Component)

 public:
  Ref<SceneObject> panel;
  Ref<Text> text;

  static DialogM* _Instance(World& w) { return SingleInstance<DialogM>::of(w); }
  // Switches the panel on with `message`.
  void show(const std::string& message);
  void Close();

  void onStart() override;
};

}  // namespace valkor
