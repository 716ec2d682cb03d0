// The inventory's readers of outside text: item-list texts (backpacks, stores, a client's dropped
// inventory) and equipment texts (the synchronised StickerTextData), on the host player's and a
// bot's inventory. Input: [kind][text], the inventory emptied first so every input starts afresh.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "game/core/valkor.h"
#include "game/items/character_inventory.h"
#include "game/items/character_item_droper.h"
#include "game/items/item_text.h"
#include "game/netgame/player_manager.h"
#include "game/session/session.h"
#include "net/memory_transport.h"

namespace valkor {
namespace {

ContentData fuzzContent() {
  ContentData d = content::minimal();
  const char* keys[] = {"rifle", "helmet", "ammo"};
  const int types[] = {7, 2, 0};
  for (int i = 0; i < 3; ++i) {
    ItemDef def;
    def.key = def.name = keys[i];
    def.stack = types[i] == 0;
    def.unique = !def.stack;
    def.hasEquip = types[i] != 0;
    def.equipType = types[i];
    def.autoEquip = def.autoToggle = def.hasEquip;
    def.hasWeapon = types[i] == 7;
    d.items.items.push_back(def);
  }
  return d;
}

std::unique_ptr<MemoryNetwork> g_network;
std::unique_ptr<Session> g_session;

}  // namespace
}  // namespace valkor

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace valkor;
  if (!g_session) {
    g_network = std::make_unique<MemoryNetwork>(1);
    SessionOptions o;
    o.headlessPlayer = false;
    g_session = std::make_unique<Session>(fuzzContent(), o);
    g_session->host(g_network->listen("fuzz"));
    WorldScope scope(g_session->world());
    g_session->world().stepFrames(5);
  }
  World& w = g_session->world();
  WorldScope scope(w);
  PlayerManager* pm = Valkor::of(w).playerManager.get();
  CharacterSystem* c = pm ? pm->PlayingCharacter.get() : nullptr;
  auto* inv = c ? c->getComponent<CharacterInventory>() : nullptr;
  if (!inv || size < 1) return 0;
  inv->removeAllItems();
  inv->IsReady = true;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<ItemTextEntry> entries;
  parseItemListText(text, entries);
  switch (data[0] % 4) {
    case 0: inv->SetItemsFromText(text); break;
    case 1: inv->AddItemFromText(text); break;
    case 2: (void)acceptableDropText(w, text); break;
    case 3:
      // Not ready: the next frame applies the text to the points, as on every copy.
      inv->IsReady = false;
      inv->StickerTextData = text;
      break;
  }
  (void)inv->GetItemDataText();
  (void)inv->GenStickerTextData();
  w.step();
  return 0;
}
