#pragma once
// A revive bonus bag: one of the weapon bags the end-of-match screen grants, without payment, when
// the player revives. The screen picks one by `id` and calls Select(). This class carries only what
// the screen needs of a bag (its id, its object, its grant); the supply offers give the bag its
// contents and the grant its items.

#include "engine/engine.h"

namespace valkor {

class GetADWeaponRelive : public Component {
  VALKOR_COMPONENT(GetADWeaponRelive, Component)

 public:
  int id = 0;
  // Grants taken from this bag in the run.
  int selected = 0;

  // The grant: "relive bag <id>" on the timeline.
  void Select();
};

}  // namespace valkor
