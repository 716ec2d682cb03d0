/*
 * Points the trade list at the opened inventory and rebuilds it at once instead of waiting for the
 * next frame's change check.
 */
#include "game/hud/gui_i_stock_item_loader.h"

#include "game/items/character_inventory.h"

namespace valkor {

void GUIIStockItemLoader::onStart() {
  dropArea = getComponent<DropStockArea>();
  if (dropArea) dropArea->Loader = this;
}

void GUIIStockItemLoader::OpenInventory(CharacterInventory& inventory, const std::string& type) {
  Type = type;
  currentInventory = &inventory;
  UpdateGUIInventory();
}

}  // namespace valkor
