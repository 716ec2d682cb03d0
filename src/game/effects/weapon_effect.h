#pragma once
// Marks an object as a weapon's effect (flash, tracer, hit mark); no behaviour of its own.

#include "game/effects/sticker_effect.h"

namespace valkor {

class WeaponEffect : public StickerEffect {
  VALKOR_COMPONENT(WeaponEffect, StickerEffect)
};

}  // namespace valkor
