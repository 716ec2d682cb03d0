/*
 * Returns a pointer into Skins, so changing that list can invalidate it.
 */
#include "game/frontend/style_manager.h"

namespace valkor {

const std::string* StyleManager::GetSkin(int i) const {
  size_t at = i < 0 ? 0 : static_cast<size_t>(i);
  return at < Skins.size() ? &Skins[at] : nullptr;
}

}  // namespace valkor
