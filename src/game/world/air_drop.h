#pragma once
// The air-drop crate: spawned by a supply plane over the new zone centre, it floats down under its
// parachute, which comes off at the first contact. When the local player's character comes within
// DistanceUnpack the game offers the contents (the air-package panel); taking them scatters them as
// world items around the crate and removes it. Walking 1 to 2 units beyond the offer distance arms
// the offer again. Runs on the server; it has no synchronised values.
//
// The local player is recognised by object name (the SDK bridge's `player`): every character of
// one template has the same name, so on a host with joined players another player of that
// template can open the host's offer.

#include <string>
#include <vector>

#include "engine/physics.h"
#include "game/items/item_data.h"
#include "net/network_manager.h"

namespace valkor {

class AirDrop : public NetComponent {
  VALKOR_NET_COMPONENT(AirDrop, NetComponent)

 public:
  Ref<SceneObject> Parachute;
  std::vector<Ref<ItemData>> Item;
  int ItemNum = 3;
  vec3 Offset{0, 0.1f, 0};
  bool unpackaged = false;
  std::string PlayerTag = "Player";
  float DistanceUnpack = 3;
  Ref<Rigidbody> rig;
  float FloatForce = 10;
  Ref<SceneObject> palyer;

  // The offer is armed again at distance d: strictly between DistanceUnpack + 1 and + 2.
  static bool rearms(float d, float distanceUnpack) { return d > distanceUnpack + 1 && d < distanceUnpack + 2; }
  // A scatter offset for half-scale t (truncated towards zero): uniform in [-t, t - 1], 0 for t 0.
  static int scatter(Random& r, float halfScale);

  // Server: scatters ItemNum items around the crate (an empty Item list draws from every item
  // definition, repeats allowed; an unset or missing slot is skipped).
  void Spawn();

  void onStart() override;
  void onFrame() override;
  void onCollisionEnter(const Collision&) override;
  // The crate touched ground (or anything else) and fell out of its parachute.
  bool landed() const { return landed_; }

 private:
  void offer(SceneObject& player);
  bool landed_ = false;
};

}  // namespace valkor
