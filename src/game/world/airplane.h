#pragma once
// The plane of the battle: carries every character over the map and throws them out, or carries a
// supply crate to a new zone. It flies level along its facing on every copy.

#include "game/world/vehicle.h"

namespace valkor {

class Airplane : public Vehicle {
  VALKOR_NET_COMPONENT(Airplane, Vehicle)

 public:
  Airplane() { NeedParachute = true; }
  Airplane(const Airplane&) = default;

  float FlyDistance = 1000;
  float EjectDistance = 500;
  float Speed = 20;
  bool DropSupply = false;
  Ref<SceneObject> DropObject;
  vec3 initialPos{};
  vec3 dropPos{};
  bool dropped = false;
  bool ejected = false;

  void onStart() override;
  void onFrame() override;

 private:
  void ejectAll();
};

}  // namespace valkor
