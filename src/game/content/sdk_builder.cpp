// The start-up scene: the loading screen with its compliance text, logo and two panels. The bridge
// and the channel manager it talks to are run-long services, not part of the scene.

#include "engine/ui_rect.h"
#include "engine/ui_text.h"
#include "game/content/builders.h"
#include "game/sdk/initialize_sdk.h"

namespace valkor::content {

void addLoadingScreen(World& w, const Built&) {
  SceneObject* root = w.createObject("InitializeSDK");
  auto* screen = root->addComponent<InitializeSDK>();
  screen->text = w.createObject("text", root)->addComponent<Text>();
  screen->logo = w.createObject("logo", root)->addComponent<Image>();
  screen->Notice = w.createObject("Notice", root);
  screen->Loading = w.createObject("Loading", root);
  screen->Loading->setActive(false);
}

}  // namespace valkor::content
