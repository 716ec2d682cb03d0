/*
 * Draws the shop rows and handles a purchase click within the same pass.
 */
#include "game/world/item_shop.h"

#include "engine/immediate_ui.h"
#include "game/character/character_system.h"
#include "game/core/timeline.h"
#include "game/core/valkor.h"
#include "game/netgame/player_manager.h"

namespace valkor {

void ItemShop::onInterface() {
  ImmediateUi& ui = gui(world());
  for (size_t i = 0; i < Items.size(); ++i) {
    const Entry& item = Items[i];
    // Rows are 80 units apart and 50 high: the third item (i = 2) is drawn at y = 160.
    float y = 80.f * static_cast<float>(i);
    ui.texture(world(), {10, y, 50, 50}, item.ImageSprite);
    ui.label(world(), {80, y, 200, 50}, item.ItemName);
    if (!ui.button(world(), {400, y, 100, 50}, "Buy")) continue;
    PlayerManager* pm = Valkor::of(world()).playerManager.get();
    CharacterSystem* c = pm ? pm->PlayingCharacter.get() : nullptr;
    // Without a playing character the click has no effect, and the later rows are still drawn.
    if (!c) continue;
    timeline(world(), "shop", "buy " + quote(item.ItemName));
    if (AddItem) AddItem(*c, item);
  }
}

}  // namespace valkor
