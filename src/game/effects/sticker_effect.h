#pragma once
// Marks an object as a sticker; no behaviour of its own.

#include "engine/engine.h"

namespace valkor {

class StickerEffect : public Component {
  VALKOR_COMPONENT(StickerEffect, Component)
};

}  // namespace valkor
