#include "game/hud/equip_weapon_btn.h"

#include "game/character/character_system.h"
#include "game/core/valkor.h"
#include "game/netgame/player_manager.h"

namespace valkor {

void EquipWeaponBtn::EquippedWeapon() {
  PlayerManager* pm = Valkor::of(world()).playerManager.get();
  CharacterSystem* c = pm ? pm->PlayingCharacter.get() : nullptr;
  if (!c || !Equipped) return;
  c->sendMessage("ToggleUseEquipped", MessageArg(Equipped.get()));
}

}  // namespace valkor
