#include "game/sdk/get_ad_info.h"

namespace valkor {

void GetADInfo::onEnable() {
  for (auto* o : {&logo, &fullScreen, &_image_only, &_image_icon, &_ADsTitle, &_ADsMessage})
    if (SceneObject* p = o->get()) p->setActive(false);
  if (id == "113") callLater(2.0, &GetADInfo::StartServerGame);
}

void GetADInfo::StartServerGame() {
  // The lobby that hosts a single-player game from the menu does not exist yet.
  world().log().warning("GetADInfo: no lobby exists to start the server game from");
}

}  // namespace valkor
