/*
 * Writes the text before the panel goes on and logs each message to the timeline; an unset text or
 * panel just skips its own step.
 */
#include "game/ui/dialog_m.h"

#include "game/core/timeline.h"

namespace valkor {

void DialogM::onStart() {
  if (SingleInstance<DialogM>::claim(*this)) world().dontDestroyOnLoad(&object());
}

void DialogM::show(const std::string& message) {
  if (text) text->setText(message);
  if (panel) panel->setActive(true);
  timeline(world(), "dialog", quote(message));
}

void DialogM::Close() {
  if (panel) panel->setActive(false);
}

}  // namespace valkor
