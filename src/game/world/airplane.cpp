/*
 * Moves the plane forward in each frame on every copy, while the server alone decides from its
 * position when to drop the supply, throw out the passengers and remove the plane. Travel is
 * measured in a straight line from initialPos, which onStart has to record before the first frame.
 */
#include "game/world/airplane.h"

#include <fmt/format.h>

#include "game/core/timeline.h"
#include "game/core/valkor.h"
#include "game/netgame/game_network.h"

namespace valkor {

void Airplane::onStart() {
  initialPos = transform().position();
  dropped = ejected = false;
  Vehicle::onStart();
}

void Airplane::ejectAll() {
  // Taken before EjectAll, because the log needs the number who were on board.
  int n = PassengerCount();
  EjectAll();
  ejected = true;
  if (n > 0) timeline(world(), "plane", fmt::format("eject {} passengers", n));
}

void Airplane::onFrame() {
  transform().translate(transform().forward() * (Speed * static_cast<float>(world().time().deltaTime)));
  if (isServer()) {
    vec3 p = transform().position();
    if (DropSupply && !dropped && DropObject) {
      // Height is ignored: 12 off in x and 16 in z is exactly 20 and still drops.
      vec3 flat{p.x - dropPos.x, 0, p.z - dropPos.z};
      if (flat.magnitude() <= 20) {
        if (GameNetwork* net = Valkor::of(world()).gameNetwork.get())
          net->RequestSpawnObject(DropObject.get(), p, DropObject->transform.localRotation);
        dropped = true;
        timeline(world(), "plane", "drop supply");
      }
    }
    float travelled = distance(p, initialPos);
    // By default passengers leave at 500 units and the plane goes at 1000; if one long step passes
    // both, the ejection still comes first.
    if (travelled >= EjectDistance && !ejected) ejectAll();
    if (travelled >= FlyDistance && !destroying()) {
      // Nobody rides a plane out of the world: passengers still seated are thrown out first.
      if (PassengerCount() > 0) ejectAll();
      world().destroy(&object());
      timeline(world(), "plane", "gone");
    }
  }
  Vehicle::onFrame();
}

}  // namespace valkor
