/*
 * Keeps one refreshed entry per attacker and victim pair, so that a lookup can tell whether either
 * of two characters hurt the other recently.
 */
#include "game/character/damage_exchanges.h"

#include <algorithm>

namespace valkor {

void DamageExchanges::note(int attackerId, SceneObject& victim, double now) {
  if (attackerId == -1) return;
  // Expired entries and those whose victim is gone leave here, before the search; an entry exactly
  // `window` old still counts.
  std::erase_if(entries, [&](const Entry& e) { return !e.victim || now - e.time > window; });
  for (Entry& e : entries)
    if (e.attackerId == attackerId && e.victim.get() == &victim) {
      e.time = now;
      return;
    }
  entries.push_back({attackerId, &victim, now});
}

bool DamageExchanges::between(int playerId, const SceneObject& player, int otherId, const SceneObject& other,
                              double now) const {
  for (const Entry& e : entries) {
    if (now - e.time > window || !e.victim) continue;
    if (playerId != -1 && e.attackerId == playerId && e.victim.get() == &other) return true;
    if (otherId != -1 && e.attackerId == otherId && e.victim.get() == &player) return true;
  }
  return false;
}

}  // namespace valkor
