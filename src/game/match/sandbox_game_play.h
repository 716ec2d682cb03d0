#pragma once
// The sandbox: a match controller with no rules of its own beyond the battle counting as started
// from the first frame; players respawn through spawn requests. Its wire state is the base
// class's.

#include "game/match/network_gameplay_manager.h"

namespace valkor {

class SandboxGamePlay : public NetworkGameplayManager {
  VALKOR_NET_COMPONENT(SandboxGamePlay, NetworkGameplayManager)

 public:

  void onStart() override;
  void onFrame() override;
};

}  // namespace valkor
