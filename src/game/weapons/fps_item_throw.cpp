/*
 * A press runs from Trigger through Throw, which keeps the wait between throws, to throwItem,
 * which takes the item and sends the server command. throwItem is static and works from the
 * thrower alone, so it needs no model in the hands.
 */
#include "game/weapons/fps_item_throw.h"

#include <fmt/format.h>

#include "game/character/character_system.h"
#include "game/core/timeline.h"
#include "game/core/valkor.h"
#include "game/items/character_inventory.h"
#include "game/items/item_data.h"
#include "game/items/item_manager.h"

namespace valkor {

CharacterSystem* FPSItemThrow::holder() const {
  SceneObject* root = const_cast<FPSItemThrow*>(this)->object().root();
  CharacterSystem* c = root->getComponent<CharacterSystem>();
  return c ? c : root->getComponentInChildren<CharacterSystem>(true);
}

void FPSItemThrow::Trigger() {
  // OnFire1 stays set until the release, which limits a held trigger to one attempt.
  if (!OnFire1)
    if (CharacterSystem* c = holder()) Throw(*c);
  OnFire1 = true;
}

bool FPSItemThrow::Throw(CharacterSystem& thrower) {
  double now = world().time().time;
  // With FireRate 1 and a throw at 10.0, the next must come after 11.0; a failed attempt leaves
  // timeTemp alone and costs no wait.
  if (!(now - timeTemp > FireRate)) return false;
  if (!throwItem(thrower, ItemIndex)) return false;
  timeTemp = now;
  return true;
}

bool FPSItemThrow::throwItem(CharacterSystem& thrower, int itemIndex) {
  World& w = thrower.world();
  ItemManager* m = Valkor::of(w).itemManager.get();
  ItemData* def = m ? m->GetItem(itemIndex) : nullptr;
  auto* inv = thrower.getComponent<CharacterInventory>();
  // RemoveItem is tested last, so an unknown item number takes nothing from the inventory.
  if (!def || !inv || !inv->RemoveItem(def, 1)) return false;
  SceneObject* ray = thrower.RayPointer.get();
  const Transform& from = ray ? ray->transform : thrower.transform();
  thrower.command(&CharacterSystem::CmdThrowByItemIndex, from.position(), from.forward(), itemIndex);
  timeline(w, "throw", fmt::format("{} {}", quote(thrower.timelineName()), def->key));
  return true;
}

}  // namespace valkor
