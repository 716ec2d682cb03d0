#include <fmt/format.h>

#include "engine/physics.h"
#include "engine/renderer.h"
#include "game/bots/ai_item_starter.h"
#include "game/content/builders.h"
#include "game/items/character_inventory.h"
#include "game/items/character_item_droper.h"
#include "game/items/item_data.h"
#include "game/items/item_drop_after_dead.h"
#include "game/items/item_equipment.h"
#include "game/items/item_manager.h"
#include "game/items/item_sticker.h"
#include "game/weapons/ai_weapon.h"
#include "game/weapons/fps_weapon_equipment.h"
#include "game/world/item_backpack.h"
#include "game/world/treasure_box.h"
#include "game/world/world_loot.h"

namespace valkor::content {

namespace {

// A world item: networked and drawn; the pickup look-up finds it through the world's item index,
// so it needs no collider.
void addWorldItemParts(World&, SceneObject* t) {
  t->addComponent<NetIdentity>();
  t->addComponent<Renderer>();
}

void fill(ItemData* d, const ItemDef& def) {
  d->key = def.key;
  d->ItemName = def.name;
  d->ImageSprite = "icon." + def.key;  // the item's icon, named after its key
  d->Description = def.description;
  d->Price = def.price;
  d->Stack = def.stack;
  d->UniqueItem = def.unique;
  d->SavePreviousUse = def.savePreviousUse;
  d->SoundPickup = def.soundPickup;
  d->Quantity = def.quantity;
  d->NumTag = def.numTag;
}

// The points every character carries, in this order (the equipment text follows it).
struct PointDef {
  const char* name;
  EquipType type;
  vec3 at;
};
constexpr PointDef kPoints[] = {
    {"PrimaryUse", EquipType::PrimaryUse, {0.3f, 1.2f, 0.4f}},   {"PrimaryGun0", EquipType::PrimaryGun, {0.2f, 1.4f, -0.2f}},
    {"PrimaryGun1", EquipType::PrimaryGun, {-0.2f, 1.4f, -0.2f}}, {"SecondaryGun", EquipType::SecondaryGun, {0.3f, 0.9f, 0}},
    {"MeleeWeapon", EquipType::MeleeWeapon, {-0.3f, 0.9f, 0}},    {"Grenade", EquipType::Grenade, {0.2f, 1.0f, 0.2f}},
    {"Head", EquipType::Head, {0, 1.9f, 0}},                      {"Armor", EquipType::Armor, {0, 1.4f, 0}},
    {"BackPack", EquipType::BackPack, {0, 1.3f, -0.3f}},          {"FPSItemView", EquipType::FPSItemView, {0.2f, 1.6f, 0.3f}},
};

}  // namespace

void buildItemTemplates(World& w, Built& built) {
  const ItemsData& items = built.data.items;
  for (const ItemDef& def : items.items) {
    SceneObject* t = w.createTemplate("Item." + def.key);
    addWorldItemParts(w, t);
    auto* d = t->addComponent<ItemData>();
    fill(d, def);
    built.itemList.emplace_back(d);
    built.itemsByKey[def.key] = d;
  }
  // Models once every definition exists (a weapon names its ammunition).
  for (const ItemDef& def : items.items) {
    ItemData* d = built.item(def.key).get();
    if (def.hasEquip) {
      SceneObject* m = w.createTemplate("Item." + def.key + ".Equip");
      m->addComponent<Renderer>();
      auto* eq = m->addComponent<ItemEquipment>();
      eq->itemType = static_cast<EquipType>(def.equipType);
      eq->AutoEquip = def.autoEquip;
      eq->AutoToggle = def.autoToggle;
      eq->Armor = def.armor;
      d->ItemEquip = eq;
    }
    if (def.hasWeapon) {
      SceneObject* m = w.createTemplate("Item." + def.key + ".FPS");
      m->addComponent<Renderer>();
      auto* weapon = m->addComponent<FPSWeaponEquipment>();
      weapon->UsingType = def.usingType;
      weapon->Distance = def.distance;
      weapon->InfinityAmmo = def.infinityAmmo;
      weapon->Ammo = def.ammo;
      weapon->AmmoMax = def.ammoMax;
      weapon->ClipSize = def.clipSize;
      if (!def.ammoItem.empty()) weapon->ItemUsed = built.item(def.ammoItem);
      d->ItemFPS = weapon;
    }
  }
  SceneObject* bag = w.createTemplate("ItemBackpack");
  addWorldItemParts(w, bag);
  auto* backpack = bag->addComponent<ItemBackpack>();
  backpack->key = "backpack-drop";
  backpack->ItemName = "Backpack";
  backpack->Quantity = 1;
  built.backpack = bag;

  SceneObject* box = w.createTemplate("TreasureBox");
  box->addComponent<NetIdentity>();
  box->addComponent<Renderer>();
  box->addComponent<BoxCollider>()->center = {0, 0.5f, 0};
  auto* tb = box->addComponent<TreasureBox>();
  tb->DestroyDelay = 1;
  built.treasureBox = box;
  SceneObject* brk = w.createTemplate("Breakable");
  brk->addComponent<NetIdentity>();
  brk->addComponent<Renderer>();
  brk->addComponent<BoxCollider>()->center = {0, 0.5f, 0};
  brk->addComponent<BreakableObject>()->DestroyDelay = 1;
  built.breakable = brk;
}

void addInventory(World& w, SceneObject* c, const Built& built, const std::vector<StarterData>& starters) {
  auto* inv = c->addComponent<CharacterInventory>();
  int i = 0;
  for (const PointDef& p : kPoints) {
    SceneObject* o = w.createObject(p.name, c);
    o->transform.localPosition = p.at;
    auto* s = o->addComponent<ItemSticker>();
    s->Index = i++;
    s->equipType = p.type;
    s->Tag = p.name;
    inv->itemStickers.emplace_back(s);
    if (p.type == EquipType::FPSItemView) inv->FPSObject = s;
  }
  for (const StarterData& s : starters)
    if (Ref<ItemData> item = built.item(s.item)) inv->StarterItems.push_back({item, s.num});
}

void addBotItems(World&, SceneObject* bot, const Built& built, const std::string& templateName) {
  // The bot's weapon listens where the first-person model is attached.
  for (SceneObject* child : bot->children())
    if (child->name == "FPSItemView") child->addComponent<AIWeapon>();
  static const BotItemsData none;
  const BotItemsData* found = built.data.items.botItems(templateName);
  const BotItemsData& data = found ? *found : none;
  if (!data.itemSets.empty()) {
    auto* starter = bot->addComponent<AIItemStarter>();
    for (const ItemSetData& sd : data.itemSets) {
      ItemSet set;
      for (const std::string& k : sd.items)
        if (Ref<ItemData> item = built.item(k)) set.Items.push_back(item);
      set.RandomEquipOne = sd.randomEquipOne;
      set.NextTime = sd.nextTime;
      starter->ItemSets.push_back(std::move(set));
    }
  }
  auto loot = built.data.items.loot.find(data.loot);
  if (loot != built.data.items.loot.end()) {
    auto* drop = bot->addComponent<ItemDropAfterDead>();
    drop->DropRate = loot->second.dropRate;
    for (const std::string& k : loot->second.items) drop->Item.push_back(built.item(k));
    drop->DropNum = loot->second.dropNum;
    drop->Offset = loot->second.offset;
  }
}

void addItemManager(World& w, const Built& built) {
  auto* m = w.createObject("ItemManager")->addComponent<ItemManager>();
  m->ItemsList = built.itemList;
}

void addWorldLoot(World& w, const Built& built) {
  const ItemsData& items = built.data.items;
  if (items.worldItems.empty() && items.boxes.empty() && items.breakables.empty()) return;
  auto* placer = w.createObject("WorldLoot")->addComponent<WorldLoot>();
  for (const WorldItemData& wi : items.worldItems)
    if (Ref<ItemData> d = built.item(wi.item)) placer->Items.push_back({d, wi.position, wi.num, wi.numTag});
  for (const BoxData& b : items.boxes) {
    WorldLoot::Box box{b.position, b.hpMax, b.dropRate, {}};
    for (const std::string& k : b.items) box.items.push_back(built.item(k));
    placer->Boxes.push_back(std::move(box));
  }
  for (const BreakableData& b : items.breakables) {
    WorldLoot::Breakable brk{b.position, b.hpMax, {}};
    for (const auto& [k, n] : b.drops) brk.drops.push_back({built.item(k), n});
    placer->Breakables.push_back(std::move(brk));
  }
  placer->BoxTemplate = built.treasureBox;
  placer->BreakableTemplate = built.breakable;
}

}  // namespace valkor::content
