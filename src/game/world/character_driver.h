#pragma once
// The part of a character that sits in vehicles.

#include "engine/engine.h"

namespace valkor {

class Vehicle;
class Seat;

class CharacterDriver : public Component {
  VALKOR_COMPONENT(CharacterDriver, Component)

 public:
  Ref<Vehicle> CurrentVehicle;
  Ref<Seat> DrivingSeat;
  bool NeedParachute = false;

  // Every copy: the character rides in the seat (parented to it, its collider off).
  void Attach(Vehicle& vehicle, Seat& seat);
  // Every copy: the character is free again where it is (collider on, vehicle and seat cleared).
  void Detach();
  // Server: leaves the vehicle and tells the character's components ("OnOutOfVehicle").
  void OutVehicle();
};

}  // namespace valkor
