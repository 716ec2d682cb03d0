#pragma once
// The networked base of damage carriers (thrown or launched objects, explosions): who caused the
// damage and that character's team.

#include <cstdint>

#include "net/network_manager.h"

namespace valkor {

class DamageBase : public NetComponent {
  VALKOR_NET_COMPONENT(DamageBase, NetComponent)

 public:
  Synced<int> OwnerID{this, -1};  // the causing character's player id; -1 for none or a bot
  Synced<uint8_t> OwnerTeam{this, 0};
  // The causing character's object, on the server only (never on the wire): the damage record
  // names the attacker through it.
  Ref<SceneObject> ownerObject;

  static void describeNet(NetOps<DamageBase>& n);
};

}  // namespace valkor
