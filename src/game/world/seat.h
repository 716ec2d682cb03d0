#pragma once
// A seat of a vehicle: who sits in it. Its object's place is where the passenger rides.

#include <string>

#include "engine/engine.h"

namespace valkor {

class CharacterDriver;

class Seat : public Component {
  VALKOR_COMPONENT(Seat, Component)

 public:
  std::string PassengerID = "none";  // "none" when free
  Ref<CharacterDriver> passenger;

  bool IsFree() const { return PassengerID == "none"; }
  void Release() {
    PassengerID = "none";
    passenger = nullptr;
  }
};

}  // namespace valkor
