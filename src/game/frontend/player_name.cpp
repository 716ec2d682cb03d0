/*
 * Reads the stored user name, falling back to pref::kHomeScreenUserName when there is none.
 */
#include "game/frontend/player_name.h"

#include "platform/pref_keys.h"
#include "platform/services.h"

namespace valkor {

std::string homePlayerName(World& w) {
  return platform(w).prefs->getString(pref::user_name.name, pref::kHomeScreenUserName);
}

}  // namespace valkor
