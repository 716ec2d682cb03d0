#pragma once
// Marks the object whose position is the centre of the first safe zone.

#include "engine/engine.h"

namespace valkor {

class CentreOfBattle : public Component {
  VALKOR_COMPONENT(CentreOfBattle, Component)
};

}  // namespace valkor
