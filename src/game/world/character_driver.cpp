/*
 * Seats a character by making it a child of the seat with its CharacterController off, and undoes
 * both when it leaves. OutVehicle builds on Detach and sends its message last, so the receivers
 * find the character already free.
 */
#include "game/world/character_driver.h"

#include "engine/physics.h"
#include "game/world/seat.h"
#include "game/world/vehicle.h"

namespace valkor {

void CharacterDriver::Attach(Vehicle& vehicle, Seat& seat) {
  CurrentVehicle = &vehicle;
  DrivingSeat = &seat;
  // Kept as a copy, because OutVehicle reports it after Detach has cleared CurrentVehicle.
  NeedParachute = vehicle.NeedParachute;
  object().setParent(&seat.object(), false);
  transform().localPosition = vec3::zero();
  transform().localRotation = quat::identity();
  if (auto* cc = getComponent<CharacterController>()) cc->setEnabled(false);
}

void CharacterDriver::Detach() {
  object().setParent(nullptr, true);
  // Upright again wherever the ride ended.
  transform().setRotation(quat::euler(0, transform().eulerAngles().y, 0));
  if (auto* cc = getComponent<CharacterController>()) cc->setEnabled(true);
  CurrentVehicle = nullptr;
  DrivingSeat = nullptr;
}

void CharacterDriver::OutVehicle() {
  bool parachute = NeedParachute;
  Detach();
  object().sendMessage("OnOutOfVehicle", MessageArg(parachute));
}

}  // namespace valkor
