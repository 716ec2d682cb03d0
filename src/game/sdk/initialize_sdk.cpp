/*
 * Drives the loading screen: onStart hides its parts and puts the real work off by one frame,
 * LoadingStep then announces the loading to the plug-in and starts the channel manager, and
 * onFrame polls that manager for its text and logo texture. The flag loaded_ ties the two ends
 * together, so the closing call in onDisable goes out only after LoadingStep has run.
 */
#include "game/sdk/initialize_sdk.h"

#include <fmt/format.h>

#include "game/core/timeline.h"
#include "game/sdk/channel_manager.h"
#include "game/sdk/unity_call_sdk.h"

namespace valkor {

namespace {
void setShown(const Ref<SceneObject>& o, bool on) {
  if (SceneObject* p = o.get()) p->setActive(on);
}
}  // namespace

void InitializeSDK::onStart() {
  if (Text* t = text.get()) t->setText("");
  if (Image* l = logo.get()) l->object().setActive(false);
  setShown(Notice, false);
  startRoutine(loadNextFrame());
}

Routine InitializeSDK::loadNextFrame() {
  co_await nextFrame();
  LoadingStep();
}

void InitializeSDK::LoadingStep() {
  UnityCallSDK::U3dCallSDK("800", {"800"});
  ChannelManager::Instance(world()).Init();
  UnityCallSDK::U3dCallFireBase("健康公告_展示和加载界面", "");
  setShown(Notice, false);
  setShown(Loading, true);
  loaded_ = true;
}

void InitializeSDK::onFrame() {
  ChannelManager* channel = ChannelManager::shared(world()).Instance.get();
  if (!channel) return;
  if (Text* t = text.get()) {
    const std::string& copyright = channel->GetCopyright();
    if (t->text() != copyright) {
      t->setText(copyright);
      timeline(world(), "loading", "compliance " + quote(copyright));
    }
  }
  Image* l = logo.get();
  auto tex = channel->GetGameLoGo();
  if (!l || !tex) return;
  // Comparing textures rebuilds the sprite only when the channel's texture changes, not on each
  // frame.
  if (!l->picture || l->picture->texture != tex) {
    l->picture = Sprite::whole(tex, {0, 0});
    if (!logoShown_) timeline(world(), "loading", fmt::format("logo {}x{}", tex->width, tex->height));
    logoShown_ = true;
  }
  l->object().setActive(true);
}

void InitializeSDK::onDisable() {
  // closed_ keeps a second disable from sending "905" again.
  if (!loaded_ || closed_) return;
  closed_ = true;
  UnityCallSDK::U3dCallSDK("905", {});
}

}  // namespace valkor
