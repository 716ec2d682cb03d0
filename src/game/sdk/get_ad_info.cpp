#include "game/sdk/get_ad_info.h"

#include "game/core/valkor.h"
#include "game/netgame/game_network.h"

namespace valkor {

void GetADInfo::onEnable() {
  for (auto* o : {&logo, &fullScreen, &_image_only, &_image_icon, &_ADsTitle, &_ADsMessage})
    if (SceneObject* p = o->get()) p->setActive(false);
  if (id == "113") callLater(2.0, &GetADInfo::StartServerGame);
}

// The network service starts the hosted level once every lobby entry is ready; outside a hosted
// lobby (or without the service) nothing starts and the log says why.
void GetADInfo::StartServerGame() {
  GameNetwork* net = Valkor::of(world()).gameNetwork.get();
  if (!net) {
    world().log().warning("GetADInfo: no lobby exists to start the server game from");
    return;
  }
  if (!net->StartServerGame()) world().log().info("GetADInfo: the lobby is not hosted here or not ready; nothing started");
}

}  // namespace valkor
